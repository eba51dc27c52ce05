// The keeper between the tool filter and its server: it starts the server, passes its status on,
// and ends all the server started, daemons included, when asked or when the server ends.
#include "helper/FilterKeeper.h"

#include "process/ProcProcessTable.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

namespace torvik::filter_keeper_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A server script in a temporary home, run by the keeper; its standard output comes to the test.
struct Kept {
  test::TempHome home;
  FilterKeeper::Keeper keeper;
  ChildProcess watched;
  UniqueFd output;

  explicit Kept(const std::string& script) {
    const auto path = home.write("server.sh", script);
    int fds[2] = {-1, -1};
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    output.reset(movedAboveStandard(fds[0]));
    UniqueFd serverEnd(movedAboveStandard(fds[1]));
    UniqueFd nothing(movedAboveStandard(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
    keeper =
        FilterKeeper::start("/bin/sh", {path.string(), home.path().string()}, nothing.get(), serverEnd.get());
    if (keeper.pid > 0) {
      watched.adopt(keeper.pid);
    }
  }

  // The server's first line, once it says it.
  std::string firstLine() {
    std::string said;
    char byte = 0;
    pollfd readable{output.get(), POLLIN, 0};
    while (::poll(&readable, 1, 30'000) == 1 && ::read(output.get(), &byte, 1) == 1 && byte != '\n') {
      said += byte;
    }
    return said;
  }

  // The processes the server wrote into "left", one pid a line, as they are now.
  std::vector<TreeMember> left() {
    std::vector<TreeMember> members;
    std::ifstream file(home.path() / "left");
    const ProcProcessTable table;
    pid_t pid = 0;
    while (file >> pid) {
      if (const auto started = table.startTime(pid)) {
        members.push_back(TreeMember{pid, *started});
      }
    }
    return members;
  }
};

bool allGone(const std::vector<TreeMember>& members) {
  const ProcProcessTable table;
  return std::none_of(members.begin(), members.end(), [&](const TreeMember& m) { return table.isSame(m); });
}

// Leaves a child in its group and a daemon in a session of its own, both ignoring SIGTERM.
constexpr const char* kLeavesTwo = R"sh(trap '' TERM
(trap '' TERM; exec sleep 100021) </dev/null >/dev/null &
echo $! >"$1/left.tmp"
(setsid sh -c 'trap "" TERM; echo $$ >>"$1/left.tmp"; exec sleep 100022' sh "$1" </dev/null >/dev/null 2>&1 &)
while [ "$(wc -l <"$1/left.tmp")" -lt 2 ]; do sleep 0.02; done
mv "$1/left.tmp" "$1/left"
)sh";

TEST(FilterKeeper, AStopEndsTheWholeTreeAfterTheGraceWhenSigtermIsIgnored) {
  Kept kept(std::string(kLeavesTwo) + "echo ready\nwhile :; do sleep 0.05; done\n");
  ASSERT_GT(kept.keeper.server, 0);
  ASSERT_EQ(kept.firstLine(), "ready");
  const auto left = kept.left();
  ASSERT_EQ(left.size(), 2u);

  const auto started = Clock::now();
  FilterKeeper::stop(kept.keeper, kept.watched);
  const auto took = Clock::now() - started;
  EXPECT_GE(took, 1400ms) << "the stop waits for SIGTERM to work";
  EXPECT_LT(took, 30s);
  EXPECT_EQ(kept.watched.termination(), (Termination{Termination::Reason::exit, 1}))
      << "the server was killed";
  EXPECT_TRUE(test::waitUntil([&] { return allGone(left); }, 30s));
}

TEST(FilterKeeper, AStopEndsAtOnceWhenSigtermWorksAndPassesTheServersStatusOn) {
  Kept kept("trap 'exit 5' TERM\necho ready\nwhile :; do sleep 0.05; done\n");
  ASSERT_EQ(kept.firstLine(), "ready");
  const auto started = Clock::now();
  FilterKeeper::stop(kept.keeper, kept.watched);
  EXPECT_LT(Clock::now() - started, 1400ms) << "well below the grace";
  EXPECT_EQ(kept.watched.termination(), (Termination{Termination::Reason::exit, 5}));
}

TEST(FilterKeeper, WhenTheServerExitsWhatItLeftEndsAndTheKeeperTakesItsStatus) {
  Kept kept(std::string(kLeavesTwo) + "exit 3\n");
  ASSERT_GT(kept.keeper.server, 0);
  ASSERT_TRUE(kept.watched.waitForExit(30s));
  EXPECT_EQ(kept.watched.termination(), (Termination{Termination::Reason::exit, 3}));
  const auto left = kept.left();
  EXPECT_EQ(left.size(), 0u) << "none of what the server left runs once the keeper has ended";
}

TEST(FilterKeeper, SaysWhyTheServerCouldNotStart) {
  UniqueFd nothing(movedAboveStandard(::open("/dev/null", O_RDWR | O_CLOEXEC)));
  auto keeper = FilterKeeper::start("/nonexistent/server", {}, nothing.get(), nothing.get());
  ASSERT_GT(keeper.pid, 0);
  EXPECT_LT(keeper.server, 0);
  EXPECT_EQ(keeper.error, ENOENT);
  ChildProcess watched;
  watched.adopt(keeper.pid);
  ASSERT_TRUE(watched.waitForExit(30s));
  EXPECT_EQ(watched.termination(), (Termination{Termination::Reason::exit, 127}));
}

} // namespace
} // namespace torvik::filter_keeper_test
