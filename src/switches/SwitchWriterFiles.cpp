#include "switches/SwitchWriterFiles.h"

#include "platform/FileIO.h"
#include "platform/Text.h"
#include "platform/UUID.h"
#include "platform/Unicode.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace torvik::SwitchWriter {

namespace {

namespace fs = std::filesystem;

/// True when a letter or number (in the Unicode sense) begins the character.
bool isWordCharacter(std::string_view character) {
  const auto scalars = Unicode::codePoints(character.substr(0, std::min<std::size_t>(4, character.size())));
  return !scalars.empty() &&
         (Unicode::isAlphabetic(scalars.front()) || Unicode::hasNumericType(scalars.front()));
}

std::string agentWords(std::string_view agent) {
  const std::string lower = Unicode::lowercased(agent);
  const std::vector<std::size_t> bounds = Unicode::graphemeBoundaries(lower);
  std::string words;
  bool gap = false;
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const std::string_view character(lower.data() + bounds[i], bounds[i + 1] - bounds[i]);
    if (!isWordCharacter(character)) {
      gap = true;
      continue;
    }
    if (gap && !words.empty()) {
      words += '-';
    }
    gap = false;
    words.append(character);
  }
  return words;
}

/// Gives the open file to the owner, or to its group alone where the user may not change; left
/// as made where neither may change.
void giveTo(int fd, const FileOwner& owner) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || (info.st_uid == owner.user && info.st_gid == owner.group)) {
    return;
  }
  if (::fchown(fd, owner.user, owner.group) != 0) {
    [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), owner.group);
  }
}

std::optional<FileOwner> ownerOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return FileOwner{info.st_uid, info.st_gid};
}

} // namespace

std::optional<FileOwner> ownerFor(const fs::path& path) {
  if (std::optional<FileOwner> owner = ownerOf(path)) {
    return owner;
  }
  if (::geteuid() != 0) {
    return std::nullopt; // a new file is the process's own
  }
  return ownerOf(path.parent_path());
}

bool writeNew(std::string_view bytes,
              const fs::path& path,
              std::uint16_t mode,
              const StepHook& hook,
              const std::optional<FileOwner>& owner) {
  // Created 0600, so the content is never readable by others while it is written, whatever the
  // final mode.
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!file.valid()) {
    return false;
  }
  detail::reach(hook, Step::created);
  bool written = FileIO::writeAll(file.get(), bytes);
  if (written) {
    detail::reach(hook, Step::bytesWritten);
    // The owner before the mode, since a change of owner clears the set-user and set-group bits;
    // both before the flush, so that it covers them too.
    if (owner) {
      giveTo(file.get(), *owner);
    }
    written = ::fchmod(file.get(), static_cast<mode_t>(mode & 07777)) == 0 && ::fsync(file.get()) == 0;
  }
  if (!file.close() || !written) {
    ::unlink(path.c_str());
    return false;
  }
  detail::reach(hook, Step::synced);
  return true;
}

fs::path temporaryPath(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".torvik-" + UUID::random());
}

std::string backupName(const fs::path& file, std::string_view agent, Date now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  char stamp[32] = "";
  if (::localtime_r(&seconds, &local) == nullptr ||
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) {
    std::snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(seconds));
  }
  return std::string(stamp) + "-" + agentWords(agent) + "-" + Text::lastPathComponent(file.string());
}

void removeLeftovers(const fs::path& target, Date now) {
  const std::string prefix = "." + target.filename().string() + ".torvik-";
  std::error_code error;
  for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0 ||
        !UUID::isValid(std::string_view(name).substr(prefix.size()))) {
      continue;
    }
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) {
      continue; // no readable time: it counts as made now and stays
    }
    const Date modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec) +
                          std::chrono::duration_cast<std::chrono::system_clock::duration>(
                              std::chrono::nanoseconds(info.st_mtim.tv_nsec));
    if (now - modified >= std::chrono::seconds(60)) {
      ::unlink(it->path().c_str());
    }
  }
}

void prune(const fs::path& backups) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(backups, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  if (error || names.size() <= kBackupsKept) {
    return;
  }
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i + kBackupsKept < names.size(); ++i) {
    std::error_code ignored;
    fs::remove(backups / names[i], ignored);
  }
}

Expected<fs::path, LinkProblem> linkTarget(const fs::path& path) {
  // Linux gives up after 40 links in one lookup; so does this walk.
  constexpr int kMostLinks = 40;
  struct Part {
    std::string name;
    bool fromLink; ///< named by a link's target rather than by the path itself
  };
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) {
    return path;
  }
  std::deque<Part> rest;
  for (const fs::path& part : absolute.relative_path()) {
    rest.push_back({part.string(), false});
  }
  fs::path done = absolute.root_path();
  int links = 0;
  while (!rest.empty()) {
    const Part part = std::move(rest.front());
    rest.pop_front();
    if (part.name.empty() || part.name == ".") {
      continue;
    }
    if (part.name == "..") {
      done = done.parent_path();
      continue;
    }
    const fs::path next = done / part.name;
    struct stat info {};
    if (::lstat(next.c_str(), &info) != 0) {
      // Nothing further can be a link. A file a link names may be made; a folder it names may not.
      if (errno == ENOENT && part.fromLink && !rest.empty()) {
        fs::path folder = next;
        for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
          folder /= rest[i].name;
        }
        return Unexpected(LinkProblem{LinkProblem::Kind::missingFolder, folder.lexically_normal()});
      }
      done = next;
      for (const Part& left : rest) {
        done /= left.name;
      }
      return done.lexically_normal();
    }
    if (!S_ISLNK(info.st_mode)) {
      done = next;
      continue;
    }
    if (++links > kMostLinks) {
      return Unexpected(LinkProblem{LinkProblem::Kind::loop, {}});
    }
    const fs::path to = fs::read_symlink(next, error);
    if (error) {
      return Unexpected(LinkProblem{LinkProblem::Kind::loop, {}});
    }
    if (to.is_absolute()) {
      done = to.root_path();
    }
    std::vector<Part> expanded;
    for (const fs::path& piece : to.relative_path()) {
      expanded.push_back({piece.string(), true});
    }
    rest.insert(rest.begin(), expanded.begin(), expanded.end());
  }
  return done;
}

namespace detail {

bool ensureFolder(const fs::path& folder, mode_t mode) {
  fs::path existing = folder;
  struct stat info {};
  while (::stat(existing.c_str(), &info) != 0 && existing.has_parent_path() &&
         existing.parent_path() != existing) {
    existing = existing.parent_path();
  }
  if (!FileIO::ensureDirectory(folder, mode)) {
    return false;
  }
  if (::geteuid() != 0 || existing == folder) {
    return true;
  }
  // Every folder made here goes to the owner of the one it was made in, from the top down. Each
  // is opened from the one above without following a link, so that a link put in place of a
  // folder meanwhile cannot give root's files away.
  UniqueFd above(::open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const fs::path& part : folder.lexically_relative(existing)) {
    if (part == "." || part == "..") {
      break;
    }
    UniqueFd made(::openat(above.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid() || ::fchown(made.get(), info.st_uid, info.st_gid) != 0) {
      break;
    }
    above = std::move(made);
  }
  return true;
}

bool ensurePrivateFolder(const fs::path& folder) {
  // A folder of torvik's own reached through a link is made at the link's far end.
  const Expected<fs::path, LinkProblem> target = linkTarget(folder);
  return target && ensureFolder(*target, 0700) && ::chmod(target->c_str(), 0700) == 0;
}

bool replaceWith(std::string_view bytes, const fs::path& file, std::uint16_t mode, const StepHook& hook) {
  // Written through a link, which stays, like an agent's file.
  const Expected<fs::path, LinkProblem> resolved = linkTarget(file);
  if (!resolved) {
    return false;
  }
  const fs::path& target = *resolved;
  const fs::path temporary = temporaryPath(target);
  if (!writeNew(bytes, temporary, mode, hook, ownerFor(target))) {
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  FileIO::syncFolder(target.parent_path());
  return true;
}

std::optional<fs::path> placeBackup(std::string_view bytes,
                                    const fs::path& folder,
                                    const std::string& name,
                                    const StepHook& hook,
                                    const std::optional<FileOwner>& owner) {
  const fs::path temporary = temporaryPath(folder / name);
  if (!writeNew(bytes, temporary, 0600, hook, owner)) {
    return std::nullopt;
  }
  // Two backups of one file within a second share a stamp: the later one takes a numbered name
  // rather than replacing the earlier one, which may hold the file's original.
  std::optional<fs::path> placed = FileIO::renameToFreeName(temporary, folder, name);
  if (!placed) {
    ::unlink(temporary.c_str());
    return std::nullopt;
  }
  reach(hook, Step::backupPlaced);
  return placed;
}

} // namespace detail

} // namespace torvik::SwitchWriter
