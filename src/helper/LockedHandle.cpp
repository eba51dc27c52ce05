#include "helper/LockedHandle.h"

#include <cerrno>
#include <sys/uio.h>

namespace torvik {

bool writeLineTo(int fd, std::string_view bytes) {
  char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(bytes.data()), bytes.size()}, {&newline, 1}};
  iovec* next = parts;
  int count = 2;
  while (count > 0) {
    const ssize_t written = ::writev(fd, next, count);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    while (count > 0 && left >= next->iov_len) {
      left -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  return true;
}

void LockedHandle::writeLine(std::string_view bytes) {
  std::lock_guard guard(m_lock);
  writeLineTo(m_fd, bytes);
}

} // namespace torvik
