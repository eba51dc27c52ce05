#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace torvik {

/// The TCP sockets in the listening state and the processes that hold them, as the kernel lists
/// them.
class ListenerScanner {
public:
  virtual ~ListenerScanner() = default;
  /// The socket inodes of TCP listeners on the port, on any local address, IPv4 and IPv6.
  virtual std::vector<uint64_t> listeningSockets(uint16_t port) const = 0;
  /// The ids, ascending and each once, of the processes that hold one of the sockets; nothing when
  /// the scan is not done by `until`, or when some socket is held by no process that can be seen.
  virtual std::optional<std::vector<int32_t>> owners(const std::vector<uint64_t>& sockets,
                                                     std::chrono::steady_clock::time_point until) const = 0;
};

/// The scanner over /proc: /proc/net/tcp and /proc/net/tcp6 (state 0A) for the sockets, each
/// process's /proc/<pid>/fd links for their owners. Processes of other users whose descriptors
/// cannot be read are not found, so a socket that only such a process holds leaves the owners
/// unknown.
class ProcListenerScanner final : public ListenerScanner {
public:
  explicit ProcListenerScanner(std::filesystem::path procRoot = "/proc") : m_root(std::move(procRoot)) {}

  std::vector<uint64_t> listeningSockets(uint16_t port) const override;
  std::optional<std::vector<int32_t>> owners(const std::vector<uint64_t>& sockets,
                                             std::chrono::steady_clock::time_point until) const override;

  /// The inodes of the listening sockets on the port in one table's text.
  static std::vector<uint64_t> parseTable(std::string_view text, uint16_t port);

private:
  std::filesystem::path m_root;
};

/// Which processes listen on a loopback TCP port. A connection attempt comes first, so a port
/// that nobody listens on costs two short attempts and no scan. Keeps no state; blocks the
/// calling thread; may be called from any thread.
namespace ListeningPorts {

/// How long each connection attempt waits.
inline constexpr std::chrono::milliseconds kConnectWait{300};

/// Tells whether a TCP connection to the loopback address of the family (AF_INET or AF_INET6)
/// on the port succeeds within the wait.
using ConnectTest = std::function<bool(int family, int port, std::chrono::milliseconds wait)>;

/// The ids (each above 0, ascending) of the processes listening on the TCP port; empty when the
/// port is outside 1...65535, nothing accepts a connection on 127.0.0.1 or ::1, the scan
/// takes longer than the time-out, or some listener's process cannot be seen.
std::vector<int32_t> pids(int port, double timeout);
/// The same with the scanner and the connection test given.
std::vector<int32_t>
pids(int port, double timeout, const ListenerScanner& scanner, const ConnectTest& connects);

/// A non-blocking connection attempt to the family's loopback address.
bool connects(int family, int port, std::chrono::milliseconds wait);

} // namespace ListeningPorts

} // namespace torvik
