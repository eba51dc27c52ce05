// Writing one planned change: the before-text check, the backup and the replacement.
#include "platform/FileIO.h"
#include "platform/Unicode.h"
#include "platform/UniqueFd.h"
#include "switches/SwitchWriter.h"
#include "switches/SwitchWriterFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::SwitchWriter {

namespace {

namespace fs = std::filesystem;

/// What stands at the target now, compared with the text the plan was made from.
struct Current {
  bool exists = false;
  bool matches = false; ///< the plan's `before` holds exactly these bytes (or no file is planned for)
  mode_t mode = 0600;
  FileOwner owner;
};

/// True when the open file holds exactly the expected bytes. Compared piece by piece, so that a
/// large config is never held in memory a second time.
bool holdsExactly(int fd, std::string_view expected) {
  char buffer[64 * 1024];
  std::size_t compared = 0;
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (got == 0) {
      return compared == expected.size();
    }
    const auto size = static_cast<std::size_t>(got);
    if (size > expected.size() - compared || std::memcmp(buffer, expected.data() + compared, size) != 0) {
      return false;
    }
    compared += size;
  }
}

/// The target as it is now; nothing when it cannot even be looked at. A file matches only when
/// the plan has a `before` that is UTF-8 text (checked by the caller) equal to its bytes.
std::optional<Current> current(const fs::path& target, const std::optional<std::string>& before) {
  const UniqueFd file(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return Current{false, !before, 0600, {}};
    }
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return std::nullopt;
  }
  // Only a regular file of the planned size can hold the planned text; FIFOs and devices are
  // never read.
  const bool matches = before && S_ISREG(info.st_mode) &&
                       static_cast<std::size_t>(info.st_size) == before->size() &&
                       holdsExactly(file.get(), *before);
  return Current{true, matches, static_cast<mode_t>(info.st_mode & 07777), {info.st_uid, info.st_gid}};
}

bool matchesPlan(const std::optional<Current>& now) {
  return now && now->matches;
}

} // namespace

Expected<void, WriteError>
write(const SwitchChange& change, const fs::path& backups, Date now, const StepHook& hook) {
  const auto failed = [&] { return Unexpected(WriteError::failed(change.path)); };
  const Expected<fs::path, LinkProblem> resolved = linkTarget(change.path);
  if (!resolved) {
    return Unexpected(resolved.error().kind == LinkProblem::Kind::loop
                          ? WriteError::linkLoop(change.path)
                          : WriteError::linkToMissingFolder(change.path, resolved.error().folder.string()));
  }
  const fs::path& target = *resolved;
  // A file is read as UTF-8 text: one that is not cannot hold the planned text.
  if (change.before && !Unicode::isValidUTF8(*change.before)) {
    return Unexpected(WriteError::fileChanged(change.path));
  }
  const std::optional<Current> found = current(target, change.before);
  if (!matchesPlan(found)) {
    return Unexpected(WriteError::fileChanged(change.path));
  }
  std::uint16_t mode = 0600;
  // The file stays its owner's, also where root writes it: a switch run under sudo must not take
  // a user's config away from the user.
  std::optional<FileOwner> owner;
  if (found->exists) {
    mode = static_cast<std::uint16_t>(found->mode);
    owner = found->owner;
    if (!change.ownFile) {
      const std::string agent = change.agents.empty() ? std::string() : change.agents.front();
      // The backup holds exactly the bytes just compared with the plan, and is as much the
      // owner's as the file.
      if (!detail::ensurePrivateFolder(backups) ||
          !detail::placeBackup(*change.before, backups, backupName(target, agent, now), hook, owner)) {
        return failed();
      }
    }
  } else if (!detail::ensureFolder(target.parent_path(), 0700)) {
    // Folders the writer creates (the hide files' folder, an agent's missing config folder) are
    // private, like every folder of its own.
    return failed();
  } else {
    owner = ownerFor(target);
  }
  removeLeftovers(target, now);
  detail::reach(hook, Step::leftoversRemoved);

  const fs::path temporary = temporaryPath(target);
  if (!writeNew(change.after, temporary, mode, hook, owner)) {
    return failed();
  }
  // The target is compared with the plan once more right before the rename, so that a change
  // made by the agent or the user while the backup and the new file were written is not lost.
  // POSIX offers no way to make a comparison and a rename one step, so a window remains; nothing
  // else happens between the two to keep it as short as it can be.
  if (!matchesPlan(current(target, change.before))) {
    ::unlink(temporary.c_str());
    return Unexpected(WriteError::fileChanged(change.path));
  }
  detail::reach(hook, Step::checkedAgain);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return failed();
  }
  detail::reach(hook, Step::renamed);
  // The new file was flushed before the rename; flushing the folder makes the rename durable, so
  // a power cut cannot bring back the old name or leave an empty file. The file is replaced
  // already, so a failure here changes nothing the caller could act on.
  FileIO::syncFolder(target.parent_path());
  return {};
}

} // namespace torvik::SwitchWriter
