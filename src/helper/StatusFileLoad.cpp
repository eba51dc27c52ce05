#include "helper/StatusFileLoad.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik {

namespace {

struct ReadResult {
  std::string text;
  std::string error; ///< set when the file could not be read
};

ReadResult readWhole(const std::string& path) {
  // Non-blocking open: a FIFO put in the file's place must not stall the tool call.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    return {{}, std::strerror(errno)};
  }
  ReadResult result;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.error = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    result.error = std::strerror(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    result.error = "Not a regular file";
  } else if (static_cast<std::size_t>(info.st_size) > kMaxStatusFileBytes) {
    result.error = std::strerror(EFBIG);
  } else {
    result.text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count < 0) {
        result.error = std::strerror(errno);
        break;
      }
      if (count == 0) {
        break;
      }
      result.text.append(buffer, static_cast<std::size_t>(count));
      if (result.text.size() > kMaxStatusFileBytes) {
        result.error = std::strerror(EFBIG);
        break;
      }
    }
  }
  ::close(fd);
  return result;
}

} // namespace

StatusLoad loadStatusFile(const std::filesystem::path& path) {
  const std::string name = path.string();
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) {
    return StatusLoad::missing(name);
  }
  ReadResult read = readWhole(name);
  if (!read.error.empty()) {
    return StatusLoad::unreadable(name, read.error);
  }
  auto decoded = TorvikStatus::decode(read.text);
  if (!decoded) {
    return StatusLoad::unreadable(name, decoded.error);
  }
  return StatusLoad::loaded(std::move(*decoded.value));
}

} // namespace torvik
