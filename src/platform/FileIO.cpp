/*
 * Writes, moves and reads whole files through POSIX calls. A write fills a temporary file beside
 * the target and renames it over the target as the last change, so another process opening the
 * path finds the old content or the new, not a half-written mix. Folder creation comes first, and
 * it also serves the private folders. The reason for a failure travels in errno from the helpers
 * to their callers, so it has to be picked up before a further call can change it.
 */
#include "platform/FileIO.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::FileIO {

namespace {

// Shared by the code that makes temporary names and the code that finds old ones; the two must
// agree or leftovers stay.
constexpr std::string_view kTemporaryMark = ".tmp-";

// For "a.json" this gives ".a.json.tmp-" and ten random characters. The length of ten is repeated
// in removeStaleTemporaries, so both change together. Subtracting 1 from sizeof leaves out the
// terminating null, which must not get into a name.
std::string temporaryName(const std::filesystem::path& target) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 10; ++i) {
    suffix += kAlphabet[random() % (sizeof kAlphabet - 1)];
  }
  return "." + target.filename().string() + std::string(kTemporaryMark) + suffix;
}

/// Deletes the temporary files an earlier write of the target left behind when it was killed
/// midway, once they are a minute old: a write still in progress elsewhere keeps its file.
void removeStaleTemporaries(const std::filesystem::path& folder, const std::filesystem::path& target) {
  const std::string prefix = "." + target.filename().string() + std::string(kTemporaryMark);
  const auto now = std::chrono::system_clock::now();
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // For "a.json" the prefix has 12 characters, so a name must have exactly 22 to count as a
    // leftover.
    if (name.size() != prefix.size() + 10 || name.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link with a matching name is not a regular
    // file and stays.
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    if (now - modified >= std::chrono::seconds(60)) {
      ::unlink(it->path().c_str());
    }
  }
}

// Call it straight after the failing call. The braces are evaluated left to right, so errno is
// copied before path.string() runs.
WriteError failure(std::string operation, const std::filesystem::path& path) {
  return WriteError{errno, std::move(operation), path.string()};
}

/// Gives the file the new name unless a file already has it.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // Any other error, EEXIST above all, stays in errno: renameToFreeName decides by it whether to
  // try the next name.
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

} // namespace

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // Drops what was taken and goes round again: if 4 of 10 bytes were written, the next call
    // offers the remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string WriteError::message() const {
  return operation + " " + path + ": " + std::strerror(errorNumber);
}

bool ensureDirectory(const std::filesystem::path& path, mode_t mode) {
  if (path.empty()) {
    return false;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    return S_ISDIR(info.st_mode);
  }
  // Parents are made first, by recursion. The comparison ends it at the root, whose parent path is
  // the root itself.
  if (path.has_parent_path() && path.parent_path() != path && !ensureDirectory(path.parent_path(), mode)) {
    return false;
  }
  // Another process may create the folder between the stat and the mkdir, so EEXIST is no failure
  // yet; the second stat tells whether a folder is what stands there.
  if (::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) {
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  return false;
}

std::optional<WriteError> ensurePrivateDirectory(const std::filesystem::path& path, LinkPolicy links) {
  // ensureDirectory can return false after a stat that succeeded, which sets no errno. Clearing it
  // first keeps an old value from being reported as the reason.
  errno = 0;
  if (!ensureDirectory(path, 0700)) {
    if (errno == 0) {
      errno = ENOTDIR; // something that is not a folder stands at the path or above it
    }
    return failure("create folder", path);
  }
  const int noFollow = links == LinkPolicy::refuse ? O_NOFOLLOW : 0;
  const UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
  if (!dir.valid()) {
    return failure("open folder", path);
  }
  struct stat info {};
  if (::fstat(dir.get(), &info) != 0) {
    return failure("open folder", path);
  }
  // The fstat succeeded, so errno says nothing about a wrong owner and EPERM is given outright.
  if (info.st_uid != ::geteuid()) {
    return WriteError{EPERM, "use folder", path.string()};
  }
  // The mask takes in the setuid, setgid and sticky bits too: a folder with mode 02700 is also set
  // back to 0700.
  if ((info.st_mode & 07777) != 0700 && ::fchmod(dir.get(), 0700) != 0) {
    return failure("set permissions of", path);
  }
  return std::nullopt;
}

bool syncFolder(const std::filesystem::path& folder) {
  const UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.valid() && ::fsync(dir.get()) == 0;
}

std::optional<WriteError> writeAtomically(const std::filesystem::path& path,
                                          std::string_view bytes,
                                          mode_t mode,
                                          Durability durability) {
  // A bare file name has no parent path; "." puts its temporary file in the working folder, since
  // a rename works only within one file system.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (!ensureDirectory(folder)) {
    return failure("create folder", folder);
  }
  removeStaleTemporaries(folder, path);
  std::filesystem::path temporary;
  UniqueFd file;
  // O_EXCL makes a name already taken fail with EEXIST, and another is drawn, 16 tries at most. A
  // different error ends the loop with errno kept for the report.
  for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
    temporary = folder / temporaryName(path);
    file.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!file.valid() && errno != EEXIST) {
      break;
    }
  }
  if (!file.valid()) {
    return failure("create", temporary);
  }
  // The mode given to open is filtered by the umask; set it exactly.
  if (::fchmod(file.get(), mode) != 0 || !writeAll(file.get(), bytes)) {
    // The error is built before the unlink, which could overwrite errno.
    WriteError error = failure("write", path);
    ::unlink(temporary.c_str());
    return error;
  }
  // The sync has to come before the rename: otherwise a power cut could leave the new name on the
  // disk without its content.
  if (durability == Durability::powerCut && ::fsync(file.get()) != 0) {
    WriteError error = failure("sync", path);
    ::unlink(temporary.c_str());
    return error;
  }
  // Closed before the rename, so that an error reported only at closing still leaves the target as
  // it was.
  if (!file.close()) {
    WriteError error = failure("write", path);
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    WriteError error = failure("rename", path);
    ::unlink(temporary.c_str());
    return error;
  }
  if (durability == Durability::powerCut) {
    syncFolder(folder); // make the rename itself durable
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> renameToFreeName(const std::filesystem::path& from,
                                                      const std::filesystem::path& folder,
                                                      const std::string& name) {
  const std::filesystem::path plain(name);
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    // Only the last extension is split off: "a.tar.gz" becomes "a.tar-2.gz" on the second attempt.
    const std::filesystem::path candidate =
        attempt == 1
            ? folder / name
            : folder / (plain.stem().string() + "-" + std::to_string(attempt) + plain.extension().string());
    if (renameNoReplace(from, candidate)) {
      syncFolder(folder);
      return candidate;
    }
    if (errno != EEXIST) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string ReadError::description() const {
  return errorNumber != 0 ? std::strerror(errorNumber) : "Not a regular file";
}

Expected<std::string, ReadError> readRegularFile(const std::filesystem::path& path, ReadOptions options) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type check
  // below can refuse it; O_NOCTTY keeps a terminal from becoming the controlling one.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (!options.followLinks) {
    flags |= O_NOFOLLOW;
  }
  UniqueFd file(::open(path.c_str(), flags));
  if (!file.valid()) {
    return Unexpected(ReadError{errno});
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return Unexpected(ReadError{errno});
  }
  if (S_ISDIR(info.st_mode)) {
    return Unexpected(ReadError{EISDIR});
  }
  if (!S_ISREG(info.st_mode)) {
    // No call failed here, so 0 stands for the wrong type and description() supplies its own text.
    return Unexpected(ReadError{0});
  }
  // Refuses a file already too large before memory is reserved for it.
  if (static_cast<std::size_t>(info.st_size) > options.maxBytes) {
    return Unexpected(ReadError{EFBIG});
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Unexpected(ReadError{errno});
    }
    if (got == 0) {
      break;
    }
    // The file may grow while it is read: the limit holds for what is read, too.
    if (content.size() + static_cast<std::size_t>(got) > options.maxBytes) {
      return Unexpected(ReadError{EFBIG});
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

} // namespace torvik::FileIO
