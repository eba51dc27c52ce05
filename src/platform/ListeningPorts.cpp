/*
 * Names the processes that listen on a local TCP port, using the layout of Linux's /proc. pids
 * first tries to connect over loopback, so a port that does not answer costs no scan. The scanner
 * then takes the inodes of listening sockets from the TCP tables and looks for descriptor links
 * that name them in each process's fd folder. The result is all or nothing: when time runs out or
 * a listener has no visible holder, the list is empty.
 */
#include "platform/ListeningPorts.h"

#include "platform/FileIO.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace torvik {

namespace {

// The table prints the state in hexadecimal: 0A is 10, the kernel's TCP_LISTEN.
constexpr std::string_view kListenState = "0A";

// A run of blanks counts as one separator, so the padding before a row number makes no empty
// column. The views point into the line and must not outlive its text.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
      ++i;
    }
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      ++i;
    }
    if (i > start) {
      out.push_back(line.substr(start, i - start));
    }
  }
  return out;
}

// The whole text has to be one number that fits T: "1F90" in base 16 gives 8080, while "12a" in
// base 10, an overflow or an empty text gives nothing.
template <class T> std::optional<T> number(std::string_view text, int base) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// A descriptor link that names a socket: "socket:[<inode>]".
std::optional<uint64_t> socketInode(std::string_view link) {
  constexpr std::string_view prefix = "socket:[";
  if (link.rfind(prefix, 0) != 0 || link.back() != ']') {
    return std::nullopt;
  }
  // For "socket:[48213]", 14 characters less the prefix of 8 and the bracket leave the 5 digits.
  return number<uint64_t>(link.substr(prefix.size(), link.size() - prefix.size() - 1), 10);
}

} // namespace

std::vector<uint64_t> ProcListenerScanner::parseTable(std::string_view text, uint16_t port) {
  std::vector<uint64_t> inodes;
  std::size_t start = 0;
  bool header = true;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (header) {
      header = false; // the column titles
      continue;
    }
    const auto columns = fields(line);
    // Column 1 is the local address, 3 the state and 9 the inode; the count is checked first so
    // that a cut-off row is skipped, not read past its end.
    if (columns.size() < 10 || columns[3] != kListenState) {
      continue;
    }
    const auto colon = columns[1].rfind(':');
    if (colon == std::string_view::npos) {
      continue;
    }
    // The port follows the last colon in hexadecimal: "0100007F:1F90" is port 8080.
    const auto localPort = number<uint32_t>(columns[1].substr(colon + 1), 16);
    const auto inode = number<uint64_t>(columns[9], 10);
    // Inode 0 names no socket that a descriptor link could match.
    if (localPort && *localPort == port && inode && *inode != 0) {
      inodes.push_back(*inode);
    }
  }
  return inodes;
}

std::vector<uint64_t> ProcListenerScanner::listeningSockets(uint16_t port) const {
  std::vector<uint64_t> inodes;
  // Both tables are needed: a socket bound to the IPv6 wildcard may take IPv4 connections too, yet
  // is listed only in tcp6. A table that cannot be read adds nothing.
  for (const char* table : {"net/tcp", "net/tcp6"}) {
    FileIO::ReadOptions options;
    options.maxBytes = 256 * 1024 * 1024;
    if (const auto text = FileIO::readRegularFile(m_root / table, options)) {
      const auto found = parseTable(*text, port);
      inodes.insert(inodes.end(), found.begin(), found.end());
    }
  }
  return inodes;
}

std::optional<std::vector<int32_t>>
ProcListenerScanner::owners(const std::vector<uint64_t>& sockets,
                            std::chrono::steady_clock::time_point until) const {
  // A set, so that the size comparison at the end counts distinct sockets. One process may hold
  // several of them, and several processes may share one after a fork.
  const std::set<uint64_t> wanted(sockets.begin(), sockets.end());
  std::set<uint64_t> held;
  std::set<int32_t> found;
  std::error_code error;
  for (std::filesystem::directory_iterator process(m_root, error), end; !error && process != end;
       process.increment(error)) {
    if (std::chrono::steady_clock::now() > until) {
      return std::nullopt;
    }
    // Entries such as "self" or "net" are not numbers and are passed over.
    const auto pid = number<int32_t>(process->path().filename().string(), 10);
    if (!pid || *pid <= 0) {
      continue;
    }
    // Kept apart from the outer error, so a process that has exited or hides its descriptors does
    // not end the walk over the others.
    std::error_code fdError;
    for (std::filesystem::directory_iterator fd(process->path() / "fd", fdError), fdEnd;
         !fdError && fd != fdEnd; fd.increment(fdError)) {
      std::error_code linkError;
      const auto target = std::filesystem::read_symlink(fd->path(), linkError);
      // A descriptor can be closed between listing and reading it.
      if (linkError) {
        continue;
      }
      const auto inode = socketInode(target.string());
      if (inode && wanted.count(*inode) > 0) {
        found.insert(*pid);
        held.insert(*inode);
      }
    }
  }
  // A listener that no visible process holds belongs to a process whose descriptors cannot be
  // read (another user's): the listeners are not all known, so none are named.
  if (held.size() != wanted.size()) {
    return std::nullopt;
  }
  return std::vector<int32_t>(found.begin(), found.end());
}

namespace ListeningPorts {

bool connects(int family, int port, std::chrono::milliseconds wait) {
  if (port < 0 || port > 65535 || (family != AF_INET && family != AF_INET6)) {
    return false;
  }
  // Non-blocking, so connect returns at once and the poll below sets the limit on waiting.
  const UniqueFd probe(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe.valid()) {
    return false;
  }
  const int fd = probe.get();
  // Linux has no SO_NOSIGPIPE; this socket is never written to, so no SIGPIPE can arise.
  int result = -1;
  if (family == AF_INET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(static_cast<uint16_t>(port));
    address.sin6_addr = in6addr_loopback;
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  bool connected = result == 0;
  if (!connected && errno == EINPROGRESS) {
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) == 1) {
      int pending = 0;
      socklen_t length = sizeof pending;
      // A refused connection makes the socket ready as well, so SO_ERROR has to tell success from
      // failure. A poll that times out or is interrupted leaves the answer false.
      connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending == 0;
    }
  }
  return connected;
}

std::vector<int32_t>
pids(int port, double timeout, const ListenerScanner& scanner, const ConnectTest& connectTest) {
  if (port < 1 || port > 65535) {
    return {};
  }
  if (!connectTest(AF_INET, port, kConnectWait) && !connectTest(AF_INET6, port, kConnectWait)) {
    return {};
  }
  // The clock starts after the connection tests, so their waits do not use up the timeout; a
  // negative timeout counts as zero.
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(std::max(0.0, timeout)));
  const auto sockets = scanner.listeningSockets(static_cast<uint16_t>(port));
  if (sockets.empty()) {
    return {};
  }
  auto found = scanner.owners(sockets, until);
  // Owners that could not be settled look the same to the caller as no listener: an empty list.
  return found ? std::move(*found) : std::vector<int32_t>();
}

std::vector<int32_t> pids(int port, double timeout) {
  static const ProcListenerScanner scanner;
  return pids(port, timeout, scanner, connects);
}

} // namespace ListeningPorts

} // namespace torvik
