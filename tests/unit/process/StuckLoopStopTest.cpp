// The children of a process whose main loop is stuck: the termination watch's thread stops them
// through the live registry, as torvik does when a signal is not taken up.
#include "platform/TerminationWatch.h"
#include "support/RunnerTestKit.h"

#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace torvik::stuck_loop_stop_test {
namespace {

using namespace std::chrono_literals;

TEST(StuckLoopStop, TheWatchStopsEveryLiveChildWhenTheLoopNeverTakesTheSignalUp) {
  test::RunnerKit kit;
  std::vector<std::unique_ptr<ProcessRunner>> runners;
  for (int i = 0; i < 2; ++i) {
    // Each ignores SIGTERM and keeps a child of its own.
    runners.push_back(kit.run(test::fixtureServer("stubborn-tree.sh"), {"silent"}));
    ASSERT_TRUE(runners.back());
    ASSERT_TRUE(test::saidReady(*runners.back()));
  }
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const UniqueFd handlerEnd(ends[1]);
  std::atomic<int> stoppedBy = 0;
  TerminationWatch::Actions actions;
  actions.requestQuit = [](int) {}; // the main loop is stuck: nobody takes the request up
  actions.stop = [stopChildren = kit.services.live.stopper(), &stoppedBy](int number) {
    stopChildren();
    stoppedBy = number;
  };
  TerminationWatch watch(UniqueFd(ends[0]), std::move(actions), 100ms);
  const unsigned char signal = SIGTERM;
  ASSERT_EQ(::write(handlerEnd.get(), &signal, 1), 1);

  ASSERT_TRUE(test::waitUntil([&] { return stoppedBy != 0; }));
  EXPECT_EQ(stoppedBy, SIGTERM);
  EXPECT_EQ(kit.services.live.count(), 0u);
  for (auto& runner : runners) {
    EXPECT_TRUE(runner->waitForExit(10s));
  }
  EXPECT_TRUE(test::waitUntil([&] { return kit.services.marker.survivors().empty(); }));
}

TEST(StuckLoopStop, TheStopperOutlivesTheRegistry) {
  std::function<void()> stopChildren;
  {
    LiveRunners live;
    stopChildren = live.stopper();
  }
  stopChildren(); // finds nothing, touches nothing freed
}

} // namespace
} // namespace torvik::stuck_loop_stop_test
