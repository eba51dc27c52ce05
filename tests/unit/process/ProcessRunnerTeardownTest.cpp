#include "process/ProcessRunner.h"
#include "support/RunnerTestKit.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace torvik::process_runner_teardown_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Killed processes take a moment to be gone: forced kills do not wait for the tree.
bool noSurvivorsSoon(const test::ProcessMarker& marker) {
  return test::waitUntil([&] { return marker.survivors().empty(); });
}

// Ignores SIGTERM (and says so once it does).
constexpr const char* kStubborn = "trap '' TERM\necho ready >&2\nwhile :; do sleep 1; done\n";

TEST(ProcessRunnerTeardown, AServerThatEndsOnSIGTERMGetsNoSIGKILL) {
  test::RunnerKit kit;
  // Ignores the end of its input, but not SIGTERM.
  auto runner = kit.run(kit.script("polite.sh", "exec 0</dev/null\nexec sleep 30\n"));
  ASSERT_TRUE(runner);
  runner->terminateAndReap(5s);
  EXPECT_EQ(runner->termination(), (Termination{Termination::Reason::signal, SIGTERM}));
  EXPECT_TRUE(kit.services.marker.survivors().empty());
  EXPECT_TRUE(test::unreapedChildren().empty());
  EXPECT_EQ(kit.services.live.count(), 0u);
}

TEST(ProcessRunnerTeardown, IgnoringSIGTERMEarnsSIGKILLAfterTheGracePeriod) {
  test::RunnerKit kit;
  auto runner = kit.run(kit.script("stubborn.sh", kStubborn));
  ASSERT_TRUE(runner);
  ASSERT_TRUE(test::saidReady(*runner));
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
  ASSERT_TRUE(test::saidReady(*runner));
  ASSERT_TRUE(test::waitUntil([&] { return kit.services.marker.survivors().size() >= 3u; }));
  runner->terminateAndReap(100ms);
  EXPECT_TRUE(kit.services.marker.survivors().empty());
  EXPECT_TRUE(test::unreapedChildren().empty());
}

TEST(ProcessRunnerTeardown, StopsWhatALauncherLeftBehind) {
  test::RunnerKit kit;
  // The launcher exits at once; its child lives on, re-parented but still in the launcher's group.
  auto runner =
      kit.run(kit.script("launcher.sh", "(trap '' TERM; echo ready >&2; exec sleep 30) &\nexit 0\n"));
  ASSERT_TRUE(runner);
  ASSERT_TRUE(runner->waitForExit(10s));
  ASSERT_TRUE(test::saidReady(*runner));
  // A process in the middle of exec shows no environment for a moment.
  ASSERT_TRUE(test::waitUntil([&] { return kit.services.marker.survivors().size() == 1u; }));
  runner->terminateAndReap(500ms);
  EXPECT_TRUE(kit.services.marker.survivors().empty());
  EXPECT_EQ(runner->termination(), (Termination{Termination::Reason::exit, 0}));
}

TEST(ProcessRunnerTeardown, HappensOnce) {
  test::RunnerKit kit;
  auto runner = kit.run(kit.script("stubborn.sh", kStubborn));
  ASSERT_TRUE(runner);
  ASSERT_TRUE(test::saidReady(*runner));
  runner->terminateAndReap(100ms);
  const auto started = Clock::now();
  runner->terminateAndReap(20s);
  runner->forceKill();
  EXPECT_LT(Clock::now() - started, 10s) << "the second teardown did not wait its grace period";
  EXPECT_EQ(kit.services.live.count(), 0u);
}

TEST(ProcessRunnerTeardown, AForcedKillFinishesATeardownInProgress) {
  test::RunnerKit kit;
  auto runner = kit.run(test::fixtureServer("stubborn-tree.sh"), {"silent"});
  ASSERT_TRUE(runner);
  ASSERT_TRUE(test::saidReady(*runner));
  const auto started = Clock::now();
  std::thread teardown([&] { runner->terminateAndReap(60s); });
  // Once the teardown has begun, writes are refused; the tree ignores SIGTERM, so the teardown
  // would wait out its whole grace period.
  EXPECT_TRUE(test::waitUntil([&] { return runner->write("").has_value(); }));
  runner->forceKill();
  teardown.join();
  EXPECT_LT(Clock::now() - started, 30s);
  EXPECT_TRUE(noSurvivorsSoon(kit.services.marker));
}

TEST(ProcessRunnerTeardown, StopAllKillsEveryLiveRunner) {
  test::RunnerKit kit;
  std::vector<std::unique_ptr<ProcessRunner>> runners;
  for (int i = 0; i < 3; ++i) {
    runners.push_back(kit.run(test::fixtureServer("stubborn-tree.sh"), {"silent"}));
    ASSERT_TRUE(runners.back());
  }
  EXPECT_EQ(kit.services.live.count(), 3u);
  for (auto& runner : runners) {
    ASSERT_TRUE(test::saidReady(*runner));
  }
  kit.services.live.stopAll();
  EXPECT_EQ(kit.services.live.count(), 0u);
  for (auto& runner : runners) {
    EXPECT_TRUE(runner->waitForExit(10s));
    EXPECT_EQ(runner->write("{}\n")->description({}), "Spawn error: Process is not running");
  }
  EXPECT_TRUE(noSurvivorsSoon(kit.services.marker));
  // The teardown is the last: no child starts after it.
  EXPECT_FALSE(ProcessRunner::start(
      LaunchSpec{test::fixtureServer("silent.sh"), {}, {}, {}, false, kit.services.system.variables()},
      kit.services.processes));
  EXPECT_EQ(kit.services.live.count(), 0u);
}

TEST(ProcessRunnerTeardown, DroppingARunnerKillsItsTree) {
  test::RunnerKit kit;
  auto runner = kit.run(test::fixtureServer("stubborn-tree.sh"), {"silent"});
  ASSERT_TRUE(runner);
  ASSERT_TRUE(test::saidReady(*runner));
  runner.reset();
  EXPECT_EQ(kit.services.live.count(), 0u);
  EXPECT_TRUE(noSurvivorsSoon(kit.services.marker));
  EXPECT_TRUE(test::unreapedChildren().empty());
}

TEST(ProcessRunnerTeardown, PendingReadersLearnOfTheTeardown) {
  test::RunnerKit kit;
  // A daemon that left the server's tree and session keeps standard output open, so the output
  // never ends: only the teardown itself can tell the waiting reader. The server speaks once the
  // daemon's parent is gone, the daemon once it has a session of its own.
  auto runner = kit.run(
      kit.script("hold.sh", R"sh((setsid sh -c 'echo "{\"up\":1}"; exec sleep 60' </dev/null 2>/dev/null &)
echo '{"up":2}'
exec sleep 60
)sh"));
  ASSERT_TRUE(runner);
  for (int up = 0; up < 2; ++up) {
    ASSERT_TRUE(runner->readMessage(10s)) << up;
  }
  ProbeOutcome<std::string> waiting = Unexpected(ProbeError::timeout(0));
  std::thread reader([&] { waiting = runner->readMessage(60s); });
  ASSERT_TRUE(test::waitUntil([&] { return runner->waitingReaders() == 1; }));
  runner->terminateAndReap(100ms);
  reader.join();
  ASSERT_FALSE(waiting);
  ASSERT_TRUE(waiting.error().error());
  EXPECT_EQ(waiting.error().error()->kind(), ProbeError::Kind::noData);
  EXPECT_EQ(kit.services.marker.survivors().size(), 1u) << "the daemon still holds the output";
  kit.services.marker.killSurvivors();
}

} // namespace
} // namespace torvik::process_runner_teardown_test
