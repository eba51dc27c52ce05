/*
 * Checks how a TCP port is traced to the processes that listen on it. ListeningPorts::pids checks
 * the range, tries to connect over IPv4 and then IPv6, and only then asks a ListenerScanner for
 * the listening sockets and their owners. The tests use real loopback sockets, a scripted scanner
 * with a scripted connect function, or ProcListenerScanner on a hand-made proc tree. A scanner
 * that cannot give a full answer returns nullopt, which pids turns into an empty list.
 */
#include "platform/ListeningPorts.h"

#include "support/LoopbackListener.h"
#include "support/TempHome.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvik::listening_ports_test {
namespace {

using Clock = std::chrono::steady_clock;

// A scanner that must not be reached, or that answers as told.
class ScriptedScanner final : public ListenerScanner {
public:
  std::vector<uint64_t> listeningSockets(uint16_t) const override {
    ++calls;
    return sockets;
  }
  std::optional<std::vector<int32_t>> owners(const std::vector<uint64_t>&,
                                             Clock::time_point until) const override {
    // With `slow` set, a deadline still ahead gives nullopt without any waiting, and one already
    // past falls through to the pids. The caller therefore sees nullopt only if it handed over a
    // deadline in the future.
    if (slow && Clock::now() < until) {
      return std::nullopt; // as a scan that ran out of time
    }
    return pids;
  }

  // Mutable because listeningSockets is const and still has to count its calls; owners does not
  // count.
  mutable int calls = 0;
  std::vector<uint64_t> sockets;
  std::vector<int32_t> pids;
  bool slow = false;
};

TEST(ListeningPorts, FindsThisProcessListeningOnIPv4) {
  test::LoopbackListener listener(AF_INET);
  ASSERT_GT(listener.port(), 0);
  EXPECT_EQ(ListeningPorts::pids(listener.port(), 3), std::vector<int32_t>{::getpid()});
}

TEST(ListeningPorts, FindsAListenerOnIPv6AfterTheIPv4AttemptFailed) {
  test::LoopbackListener listener(AF_INET6);
  if (listener.port() == 0) {
    GTEST_SKIP() << "::1 cannot be bound here";
  }
  std::vector<int> families;
  // Passes each attempt on to the real connects and notes the family, so the order becomes visible
  // without changing the outcome. The listener is bound to ::1, which is why the IPv4 attempt
  // fails.
  const auto recording = [&families](int family, int port, std::chrono::milliseconds wait) {
    families.push_back(family);
    return ListeningPorts::connects(family, port, wait);
  };
  EXPECT_EQ(ListeningPorts::pids(listener.port(), 3, ProcListenerScanner(), recording),
            std::vector<int32_t>{::getpid()});
  EXPECT_EQ(families, (std::vector<int>{AF_INET, AF_INET6}));
}

TEST(ListeningPorts, PortsOutsideTheRangeAndClosedPortsScanNothing) {
  ScriptedScanner scanner;
  int attempts = 0;
  const auto refusing = [&attempts](int, int, std::chrono::milliseconds) {
    ++attempts;
    return false;
  };
  // The range has to be checked on the int: the scanner takes a uint16_t, in which 65536 would
  // become 0 and 100000 would become 34464, a valid port.
  for (int port : {0, -1, 65536, 100000}) {
    EXPECT_TRUE(ListeningPorts::pids(port, 3, scanner, refusing).empty());
  }
  EXPECT_EQ(attempts, 0);
  // A valid port costs one attempt per address family. When both are refused, the scanner is not
  // asked at all.
  EXPECT_TRUE(ListeningPorts::pids(8080, 3, scanner, refusing).empty());
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(scanner.calls, 0);
}

TEST(ListeningPorts, ScanThatRunsOutOfTimeGivesNothing) {
  ScriptedScanner scanner;
  scanner.sockets = {1};
  scanner.pids = {42};
  const auto accepting = [](int, int, std::chrono::milliseconds) { return true; };
  // This run shows that the scripted parts do give an answer, so the empty result below can only
  // come from the scan's nullopt.
  EXPECT_EQ(ListeningPorts::pids(8080, 3, scanner, accepting), std::vector<int32_t>{42});
  scanner.slow = true;
  EXPECT_TRUE(ListeningPorts::pids(8080, 3, scanner, accepting).empty());
}

TEST(ListeningPorts, ReadsTheTablesOfAProcTree) {
  // The tables hold ports in hex, a state (0A listening, 01 connected) and, in the tenth column,
  // the socket's inode. Of the IPv4 rows only 111 fits: 222 is connected and 333 listens on 0050,
  // which is port 80. The garbage row has to be skipped.
  test::TempHome proc;
  // Port 0x1F90 = 8080: a listener on 127.0.0.1, one on any IPv6 address, a connected socket.
  proc.write(
      "net/tcp",
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1\n"
      "   1: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 222 1\n"
      "   2: 0100007F:0050 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 333 1\n"
      "   garbage\n");
  proc.write("net/tcp6",
             "  sl  local_address remote_address st ...\n"
             "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
             "00000000:00000000 00:00000000 00000000  1000        0 444 1\n");
  // Process folders are named by pid, and a descriptor on a socket is a link whose target reads
  // `socket:[inode]`. Those targets do not exist as files, so the scanner must read the link text
  // and not follow it. The `self` folder is no number and yields no pid.
  std::filesystem::create_directories(proc.path() / "12/fd");
  std::filesystem::create_directories(proc.path() / "7/fd");
  std::filesystem::create_directories(proc.path() / "9/fd");
  std::filesystem::create_directories(proc.path() / "self");
  std::filesystem::create_symlink("socket:[444]", proc.path() / "12/fd/3");
  std::filesystem::create_symlink("/dev/null", proc.path() / "7/fd/0");
  std::filesystem::create_symlink("socket:[111]", proc.path() / "7/fd/5");
  std::filesystem::create_symlink("socket:[222]", proc.path() / "9/fd/4");
  const ProcListenerScanner scanner(proc.path());
  const auto sockets = scanner.listeningSockets(8080);
  EXPECT_EQ(sockets, (std::vector<uint64_t>{111, 444}));
  // The pids come in numeric order; by name, 12 would stand before 7. Pid 9 is left out because
  // its inode 222 is not among the sockets asked for.
  EXPECT_EQ(scanner.owners(sockets, Clock::now() + std::chrono::seconds(5)), (std::vector<int32_t>{7, 12}));
  // A deadline already past gives nullopt, not a partial list.
  EXPECT_FALSE(scanner.owners(sockets, Clock::now() - std::chrono::seconds(1)));
}

TEST(ListeningPorts, AListenerWhoseProcessCannotBeSeenLeavesTheOwnersUnknown) {
  // Another user's process keeps its descriptors to itself. A listener that no visible process
  // holds may be such a stranger; answering with the visible owners alone would vouch for the
  // port on their behalf.
  test::TempHome proc;
  proc.write(
      "net/tcp",
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1\n");
  proc.write("net/tcp6",
             "  sl  local_address remote_address st ...\n"
             "   0: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A "
             "00000000:00000000 00:00000000 00000000  1001        0 555 1\n");
  // Pid 7 holds inode 111, but nobody visible holds 555. Pid 8 has no fd folder and so plays the
  // process whose descriptors cannot be read.
  std::filesystem::create_directories(proc.path() / "7/fd");
  std::filesystem::create_directories(proc.path() / "8");
  std::filesystem::create_symlink("socket:[111]", proc.path() / "7/fd/5");
  const ProcListenerScanner scanner(proc.path());
  const auto sockets = scanner.listeningSockets(8080);
  EXPECT_EQ(sockets, (std::vector<uint64_t>{111, 555}));
  EXPECT_FALSE(scanner.owners(sockets, Clock::now() + std::chrono::seconds(5)));
}

TEST(ListeningPorts, NothingListening) {
  // The inner block closes the listener again, which leaves a port number that was valid a moment
  // ago and should now have no listener.
  int port = 0;
  {
    test::LoopbackListener listener(AF_INET);
    port = listener.port();
  }
  // A closed loopback port refuses connections at once, so the call must not sit out a long wait.
  const auto start = Clock::now();
  EXPECT_TRUE(ListeningPorts::pids(port, 3).empty());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

} // namespace
} // namespace torvik::listening_ports_test
