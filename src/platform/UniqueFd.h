#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace torvik {

/// Owns one file descriptor and closes it at the end of its scope unless it was released.
class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  /// Gives the descriptor up without closing it.
  int release() { return std::exchange(m_fd, -1); }
  /// Closes the descriptor held (if any) and takes `fd` instead.
  void reset(int fd = -1) {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
    m_fd = fd;
  }
  /// Closes now and reports whether the close succeeded (a failed close can mean lost data).
  bool close() {
    const int fd = release();
    return fd < 0 || ::close(fd) == 0;
  }

private:
  int m_fd = -1;
};

/// Moves a descriptor that landed on 0, 1 or 2 above them (close-on-exec kept), so handing it to
/// a child as one of the standard streams, or closing those, can never hit it. Others pass as they are.
inline int movedAboveStandard(int fd) {
  if (fd < 0 || fd > 2) {
    return fd;
  }
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

} // namespace torvik
