/*
 * Collects a file's content through a fixed buffer, retrying interrupted reads.
 */
#include "process/ProcFile.h"

#include "platform/UniqueFd.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace torvik {

std::optional<std::string> readProcFile(int directoryFd, const char* path) {
  const UniqueFd fd(::openat(directoryFd, path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    return std::nullopt;
  }
  std::array<char, 2048> buffer{};
  std::string text;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // An error after some data ends the loop like the end of file, so the part already read is
    // returned.
    if (n <= 0) {
      break;
    }
    text.append(buffer.data(), static_cast<std::size_t>(n));
    // A short read is taken as the end, saving a further call.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      break;
    }
  }
  if (text.empty()) {
    return std::nullopt;
  }
  return text;
}

} // namespace torvik
