#include "ui/desktop/InstanceLock.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace torvik {
namespace {

/// How often a start looks at a held lock again: the kernel tells no one when a lock is let go,
/// and a blocking lock cannot be given a deadline.
constexpr std::chrono::milliseconds kLookAgain{50};

bool lockNow(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

} // namespace

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& dataDir) {
  return acquire(dataDir, std::chrono::milliseconds(0), BootTimeClock());
}

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& dataDir,
                                                  std::chrono::milliseconds wait,
                                                  const MonotonicClock& clock) {
  if (!FileIO::ensureDirectory(dataDir)) {
    return std::nullopt;
  }
  const std::filesystem::path file = dataDir / "torvik.lock";
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) {
    return std::nullopt;
  }
  const auto deadline = clock.now() + wait;
  while (!lockNow(fd.get())) {
    if (errno != EWOULDBLOCK || clock.now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(kLookAgain);
  }
  return InstanceLock(std::move(fd));
}

} // namespace torvik
