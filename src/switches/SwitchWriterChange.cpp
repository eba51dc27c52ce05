// Writing one planned change: the before-text check, the backup and the replacement.
#include "platform/FileIO.h"
#include "platform/Unicode.h"
#include "switches/SwitchWriter.h"
#include "switches/SwitchWriterFiles.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::SwitchWriter {

namespace {

namespace fs = std::filesystem;

/// Agents' configs can be large (a busy ~/.claude.json holds every project ever opened); the
/// limit only keeps a runaway file from being read whole.
constexpr std::size_t kMaxConfigBytes = 256 * 1024 * 1024;

/// What stands at the target now.
struct Current {
  bool exists = false;
  std::optional<std::string> text; ///< the bytes, when they could be read as UTF-8 text
  mode_t mode = 0600;
};

std::optional<Current> current(const fs::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return Current{};
    }
    return std::nullopt; // the file cannot even be looked at
  }
  Current found{true, FileIO::readRegularFile(target, {kMaxConfigBytes, true}),
                static_cast<mode_t>(info.st_mode & 07777)};
  if (found.text && !Unicode::isValidUTF8(*found.text)) {
    found.text.reset();
  }
  return found;
}

/// True when the target still holds what the plan was made from: the same text, or no file when
/// the plan creates it. Bytes are compared exactly.
bool matchesPlan(const std::optional<Current>& now, const std::optional<std::string>& before) {
  if (!now) {
    return false;
  }
  if (!now->exists) {
    return !before;
  }
  return before && now->text && *now->text == *before;
}

fs::path resolved(const std::string& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(fs::path(path), error);
  return error ? fs::path(path) : canonical;
}

} // namespace

Expected<void, WriteError>
write(const SwitchChange& change, const fs::path& backups, Date now, const StepHook& hook) {
  const auto failed = [&] { return Unexpected(WriteError::failed(change.path)); };
  const fs::path target = resolved(change.path);
  const std::optional<Current> found = current(target);
  if (!matchesPlan(found, change.before)) {
    return Unexpected(WriteError::fileChanged(change.path));
  }
  std::uint16_t mode = 0600;
  if (found->exists) {
    mode = static_cast<std::uint16_t>(found->mode);
    if (!change.ownFile) {
      const std::string agent = change.agents.empty() ? std::string() : change.agents.front();
      // The backup holds exactly the bytes just compared with the plan.
      if (!detail::ensurePrivateFolder(backups) ||
          !detail::placeBackup(*found->text, backups, backupName(target, agent, now), hook)) {
        return failed();
      }
    }
  } else {
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) {
      return failed();
    }
  }
  removeLeftovers(target, now);
  detail::reach(hook, Step::leftoversRemoved);

  const fs::path temporary = temporaryPath(target);
  if (!writeNew(change.after, temporary, mode, hook)) {
    return failed();
  }
  // The target is compared with the plan once more right before the rename, so that a change
  // made by the agent or the user while the backup and the new file were written is not lost.
  // POSIX offers no way to make a comparison and a rename one step, so a window remains; nothing
  // else happens between the two to keep it as short as it can be.
  if (!matchesPlan(current(target), change.before)) {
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
