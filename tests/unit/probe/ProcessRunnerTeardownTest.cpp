/*
 * Starts small shell servers through a RunnerKit and checks how a ProcessRunner ends them:
 * politely, by force, from another thread, through the registry of live runners and by dropping
 * the runner. Several tests sleep briefly first, so that the shell can set its trap or start its
 * helpers before the teardown. What remains is then looked for in three places: the kit's marker
 * for surviving processes, unreapedChildren for children not yet waited for, and live.count for
 * registered runners. After terminateAndReap the survivors must be gone at once, while after a
 * forced kill the tests poll for them.
 */
#include "RunnerTestKit.h"
#include "probe/ProcessRunner.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace torvik {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Waits a little for killed processes to be gone: forced kills do not wait for the tree.
bool noSurvivorsWithin(const test::ProcessMarker& marker, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!marker.survivors().empty()) {
    // Looked at only after survivors were found, so even a limit of zero gets one look, and an
    // empty list wins over a deadline that has passed.
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(ProcessRunnerTeardown, AServerThatEndsOnSIGTERMGetsNoSIGKILL) {
  test::RunnerKit kit;
  // Ignores the end of its input, but not SIGTERM.
  auto runner = kit.run(kit.script("polite.sh", "exec 0</dev/null\nexec sleep 30\n"));
  ASSERT_TRUE(runner);
  runner->terminateAndReap(5s);
  // The script's exec replaces the shell with sleep, so this is the signal that ended the very
  // process the runner started; SIGKILL here would mean that the teardown had escalated.
  EXPECT_EQ(runner->termination(), (Termination{Termination::Reason::signal, SIGTERM}));
  EXPECT_TRUE(kit.services.marker.survivors().empty());
  EXPECT_TRUE(test::unreapedChildren().empty());
  EXPECT_EQ(kit.services.live.count(), 0u);
}

TEST(ProcessRunnerTeardown, IgnoringSIGTERMEarnsSIGKILLAfterTheGracePeriod) {
  test::RunnerKit kit;
  auto runner = kit.run(kit.script("stubborn.sh", "trap '' TERM\nwhile :; do sleep 1; done\n"));
  ASSERT_TRUE(runner);
  // Time for the shell to set its trap: an earlier SIGTERM would end it, and the grace period
  // would not be used up.
  std::this_thread::sleep_for(50ms);
  const auto started = Clock::now();
  runner->terminateAndReap(200ms);
  EXPECT_GE(Clock::now() - started, 200ms);
  EXPECT_EQ(runner->termination(), (Termination{Termination::Reason::signal, SIGKILL}));
  EXPECT_TRUE(kit.services.marker.survivors().empty());
  EXPECT_TRUE(test::unreapedChildren().empty());
}

TEST(ProcessRunnerTeardown, LeavesNothingOfAStubbornTreeBehind) {
  // Helpers in a session of their own and orphans inside the group, all ignoring SIGTERM.
  test::RunnerKit kit;
  auto runner = kit.run(test::fixtureServer("stubborn-tree.sh"), {"silent"});
  ASSERT_TRUE(runner);
  std::this_thread::sleep_for(100ms);
  // Shows that the tree stands before the teardown; otherwise the empty list below could mean that
  // the helpers had not started yet.
  ASSERT_GE(kit.services.marker.survivors().size(), 3u);
  runner->terminateAndReap(100ms);
  EXPECT_TRUE(kit.services.marker.survivors().empty());
  EXPECT_TRUE(test::unreapedChildren().empty());
}

TEST(ProcessRunnerTeardown, StopsWhatALauncherLeftBehind) {
  test::RunnerKit kit;
  // The launcher exits at once; its child lives on, re-parented but still in the launcher's group.
  auto runner = kit.run(kit.script("launcher.sh", "(trap '' TERM; exec sleep 30) &\nexit 0\n"));
  ASSERT_TRUE(runner);
  ASSERT_TRUE(runner->waitForExit(5s));
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(kit.services.marker.survivors().size(), 1u);
  // An ignored signal stays ignored across exec, so the sleep outlives SIGTERM and has to be
  // killed.
  runner->terminateAndReap(500ms);
  EXPECT_TRUE(kit.services.marker.survivors().empty());
  // The launcher's own exit status stays on record, whatever it took to end its child.
  EXPECT_EQ(runner->termination(), (Termination{Termination::Reason::exit, 0}));
}

TEST(ProcessRunnerTeardown, HappensOnce) {
  test::RunnerKit kit;
  auto runner = kit.run(kit.script("stubborn.sh", "trap '' TERM\nwhile :; do sleep 1; done\n"));
  ASSERT_TRUE(runner);
  runner->terminateAndReap(100ms);
  const auto started = Clock::now();
  // Five seconds of grace are offered again, yet both calls together must return within 100 ms, as
  // nothing is left to wait for.
  runner->terminateAndReap(5s);
  runner->forceKill();
  EXPECT_LT(Clock::now() - started, 100ms);
  EXPECT_EQ(kit.services.live.count(), 0u);
}

TEST(ProcessRunnerTeardown, AForcedKillFinishesATeardownInProgress) {
  test::RunnerKit kit;
  auto runner = kit.run(test::fixtureServer("stubborn-tree.sh"), {"silent"});
  ASSERT_TRUE(runner);
  std::this_thread::sleep_for(100ms);
  const auto started = Clock::now();
  // The grace of 20 s is longer than the 10 s allowed below, so ending in time shows that
  // forceKill cut the wait short.
  std::thread teardown([&] { runner->terminateAndReap(20s); });
  std::this_thread::sleep_for(200ms);
  runner->forceKill();
  teardown.join();
  EXPECT_LT(Clock::now() - started, 10s);
  EXPECT_TRUE(noSurvivorsWithin(kit.services.marker, 2000ms));
}

TEST(ProcessRunnerTeardown, StopAllKillsEveryLiveRunner) {
  test::RunnerKit kit;
  std::vector<std::unique_ptr<ProcessRunner>> runners;
  for (int i = 0; i < 3; ++i) {
    runners.push_back(kit.run(test::fixtureServer("stubborn-tree.sh"), {"silent"}));
    ASSERT_TRUE(runners.back());
  }
  EXPECT_EQ(kit.services.live.count(), 3u);
  std::this_thread::sleep_for(100ms);
  kit.services.live.stopAll();
  EXPECT_EQ(kit.services.live.count(), 0u);
  for (auto& runner : runners) {
    // The vector still owns the runners: stopAll ends their processes but leaves the objects
    // usable, and a write then returns an error.
    EXPECT_TRUE(runner->waitForExit(2s));
    EXPECT_EQ(runner->write("{}\n")->description(), "Spawn error: Process is not running");
  }
  EXPECT_TRUE(noSurvivorsWithin(kit.services.marker, 2000ms));
  // stopAll does not close the registry for good: a runner started afterwards is counted again, as
  // long as `later` holds it.
  auto later = kit.run(test::fixtureServer("silent.sh"));
  EXPECT_EQ(kit.services.live.count(), 1u);
}

TEST(ProcessRunnerTeardown, DroppingARunnerKillsItsTree) {
  test::RunnerKit kit;
  auto runner = kit.run(test::fixtureServer("stubborn-tree.sh"), {"silent"});
  ASSERT_TRUE(runner);
  std::this_thread::sleep_for(100ms);
  runner.reset();
  EXPECT_EQ(kit.services.live.count(), 0u);
  EXPECT_TRUE(noSurvivorsWithin(kit.services.marker, 2000ms));
  EXPECT_TRUE(test::unreapedChildren().empty());
}

TEST(ProcessRunnerTeardown, PendingReadersLearnOfTheTeardown) {
  test::RunnerKit kit;
  // The shell closes its standard output and sleep writes to /dev/null, so the output ends while
  // the process lives on.
  auto runner = kit.run(kit.script("hold.sh", "trap '' TERM\nexec 1>&-\nsleep 30 >/dev/null 2>&1\n"));
  ASSERT_TRUE(runner);
  // Starts as a timeout, so that the check for noData cannot pass on the initial value.
  ProbeOutcome<std::string> waiting = ProbeError::timeout(0);
  std::thread reader([&] { waiting = runner->readMessage(30s); });
  std::this_thread::sleep_for(100ms);
  runner->terminateAndReap(100ms);
  // The reader thread writes `waiting` without a lock, so it is read only after the join.
  reader.join();
  ASSERT_FALSE(waiting);
  EXPECT_EQ(waiting.failure().error()->kind(), ProbeError::Kind::noData);
}

} // namespace
} // namespace torvik
