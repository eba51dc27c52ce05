/*
 * Repeats writev until the kernel has taken every byte or a write fails; the class holds its mutex
 * through that whole loop, so its lines cannot interleave even when a write is partial.
 */
#include "helper/LockedHandle.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace torvik {

namespace {

bool writeAll(int fd, iovec* next, std::size_t count) {
  while (count > 0) {
    const int batch = static_cast<int>(count < IOV_MAX ? count : IOV_MAX);
    const ssize_t written = ::writev(fd, next, batch);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    auto left = static_cast<std::size_t>(written);
    // With parts of 5 and 1 bytes and 3 written, the first part shrinks to its last 2 bytes; `>=`
    // also steps over empty parts.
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

char kNewline = '\n';

} // namespace

bool writeLineTo(int fd, std::string_view bytes) {
  iovec parts[2] = {{const_cast<char*>(bytes.data()), bytes.size()}, {&kNewline, 1}};
  return writeAll(fd, parts, 2);
}

// A partial write alters the entries of `parts`, so they no longer describe the full data
// afterwards.
bool writePartsTo(int fd, std::vector<iovec>& parts) {
  return writeAll(fd, parts.data(), parts.size());
}

void LockedHandle::writeLine(std::string_view bytes) {
  std::lock_guard guard(m_lock);
  writeLineTo(m_fd, bytes);
}

void LockedHandle::writeParts(std::vector<iovec>& parts) {
  std::lock_guard guard(m_lock);
  writePartsTo(m_fd, parts);
}

} // namespace torvik
