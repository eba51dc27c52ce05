#include "ui/desktop/InstanceLock.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace torvik {

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& dataDir) {
  if (!FileIO::ensureDirectory(dataDir)) {
    return std::nullopt;
  }
  const std::filesystem::path file = dataDir / "torvik.lock";
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) {
    return std::nullopt;
  }
  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    return std::nullopt;
  }
  return InstanceLock(std::move(fd));
}

} // namespace torvik
