#include "ui/desktop/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace torvik {
namespace {

using Failure = InstanceLock::Failure;

/// How often a start looks at a held lock again: the kernel tells no one when a lock is let go,
/// and a blocking lock cannot be given a deadline.
constexpr std::chrono::milliseconds kLookAgain{50};

/// Locks the file unless another holds it; errno says why when not.
bool lockNow(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

/// The user who owns the folder, where that is not the user this process runs as.
std::optional<std::string> otherOwnerOf(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || info.st_uid == ::geteuid()) {
    return std::nullopt;
  }
  if (const passwd* entry = ::getpwuid(info.st_uid); entry != nullptr && entry->pw_name != nullptr) {
    return std::string(entry->pw_name);
  }
  return "uid " + std::to_string(info.st_uid);
}

/// The failure of the last call, errno read before anything else can change it.
Unexpected<Failure> unwritable(const std::filesystem::path& dataDir,
                               const char* operation,
                               const std::filesystem::path& path,
                               int fallbackError = 0) {
  const int error = errno != 0 ? errno : fallbackError;
  return Unexpected(Failure{Failure::Kind::unwritable, FileIO::WriteError{error, operation, path.string()},
                            otherOwnerOf(dataDir)});
}

} // namespace

std::string InstanceLock::Failure::message(std::chrono::seconds wait) const {
  switch (kind) {
  case Kind::held:
    return "another torvik runs over this data folder and did not let go of it within " +
           std::to_string(wait.count()) + " seconds.";
  case Kind::stopped:
    return "stopped while waiting for another torvik to let go of this data folder.";
  case Kind::unwritable:
    break;
  }
  std::string line = "cannot write in its data folder: " + (error ? error->message() : std::string("?"));
  if (otherOwner) {
    line += " (the folder belongs to " + *otherOwner + ")";
  }
  return line + ".";
}

Expected<InstanceLock, InstanceLock::Failure> InstanceLock::acquire(const std::filesystem::path& dataDir) {
  return acquire(dataDir, std::chrono::milliseconds(0), BootTimeClock());
}

Expected<InstanceLock, InstanceLock::Failure> InstanceLock::acquire(const std::filesystem::path& dataDir,
                                                                    std::chrono::milliseconds wait,
                                                                    const MonotonicClock& clock,
                                                                    const StopTest& stop) {
  errno = 0;
  if (!FileIO::ensureDirectory(dataDir)) {
    // Something that is not a folder stands at the path or above it when no call failed.
    return unwritable(dataDir, "create folder", dataDir, ENOTDIR);
  }
  const std::filesystem::path file = dataDir / "torvik.lock";
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) {
    return unwritable(dataDir, "open", file);
  }
  // An old lock file can open where nothing new can be made: a run needs the folder itself.
  if (::access(dataDir.c_str(), W_OK | X_OK) != 0) {
    return unwritable(dataDir, "write in", dataDir);
  }
  const auto deadline = clock.now() + wait;
  while (!lockNow(fd.get())) {
    if (errno != EWOULDBLOCK) {
      return unwritable(dataDir, "lock", file);
    }
    if (clock.now() >= deadline) {
      return Unexpected(Failure{Failure::Kind::held, std::nullopt, std::nullopt});
    }
    if (stop && stop()) {
      return Unexpected(Failure{Failure::Kind::stopped, std::nullopt, std::nullopt});
    }
    std::this_thread::sleep_for(kLookAgain);
  }
  return InstanceLock(std::move(fd));
}

} // namespace torvik
