#pragma once

#include <mutex>
#include <string_view>
#include <sys/uio.h>
#include <vector>

namespace torvik {

/// The proxy's standard output: every line to the agent goes out whole, with its line feed, in
/// one write under the lock, so a refusal never cuts into a line relayed from the server.
class LockedHandle final {
public:
  explicit LockedHandle(int fd) : m_fd(fd) {}

  /// Writes the bytes and one line feed in one write; a write error (the agent has gone) is
  /// ignored.
  void writeLine(std::string_view bytes);

  /// Writes whole lines (the parts end with a line feed) together, in one write when the kernel
  /// takes them at once.
  void writeParts(std::vector<iovec>& parts);

private:
  const int m_fd;
  std::mutex m_lock;
};

/// Writes all of `bytes` and then a line feed to the descriptor in one writev (more only when
/// the kernel takes less); false when a write fails.
bool writeLineTo(int fd, std::string_view bytes);

/// Writes all parts in order with as few writev calls as the kernel allows; false on failure.
bool writePartsTo(int fd, std::vector<iovec>& parts);

} // namespace torvik
