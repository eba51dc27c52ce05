#pragma once

#include <mutex>
#include <string_view>

namespace torvik {

/// The proxy's standard output: every line to the agent goes out whole, with its line feed, in
/// one write under the lock, so a refusal never cuts into a line relayed from the server.
class LockedHandle final {
public:
  explicit LockedHandle(int fd) : m_fd(fd) {}

  /// Writes the bytes and one line feed; a write error (the agent has gone) is ignored.
  void writeLine(std::string_view bytes);

private:
  const int m_fd;
  std::mutex m_lock;
};

/// Writes all of `bytes` and then a line feed to the descriptor with as few calls as the kernel
/// allows; false when a write fails.
bool writeLineTo(int fd, std::string_view bytes);

} // namespace torvik
