/*
 * Checks the polling that notices when an awaited app starts. The timer on the loop sends a read
 * to the executor, and the answer returns through the loop, where it is compared with what was
 * known and with the apps awaited by then. Because the list can change while a read is under way,
 * some tests stop between these steps.
 */
#include "engine/HostAppWatch.h"

#include "support/FakeLoop.h"
#include "support/ManualExecutor.h"

#include <gtest/gtest.h>
#include <set>

namespace torvik::host_app_watch_test {
namespace {

using namespace std::chrono_literals;

const HostApp kFigma{"Figma", "/opt/Figma", "figma"};
// Has no id, which the launch log shows as "-".
const HostApp kOther{"Other", "/opt/Other", std::nullopt};

struct Fixture {
  test::FakeLoop loop;
  test::ManualExecutor executor;
  std::set<std::string> running; ///< bundle paths that run now
  int checks = 0;
  std::vector<std::string> launches;
  // Declared last, so it is destroyed first, while the members its callbacks use still exist.
  HostAppWatch watch{loop, executor,
                     [this](const HostApp& app) {
                       ++checks;
                       return running.contains(app.bundlePath);
                     },
                     [this](const std::string& path, const std::optional<std::string>& id) {
                       launches.push_back(path + "|" + id.value_or("-"));
                     }};

  // One poll: the interval passes, the worker reads, the result comes back.
  void poll() {
    // The order matters: the timer queues the read, the executor performs it, and the loop
    // delivers the answer. Without the last step no launch would be reported.
    loop.advance(HostAppWatch::kInterval);
    executor.runAll();
    loop.runPending();
  }
};

TEST(HostAppWatch, PollsOnlyWhileSomeAppIsAwaited) {
  Fixture f;
  EXPECT_EQ(f.loop.pendingTimers(), 0u);
  f.loop.advance(1h);
  EXPECT_EQ(f.executor.queued(), 0u);

  f.watch.watch({kFigma});
  EXPECT_TRUE(f.watch.isWatching());
  EXPECT_EQ(f.loop.pendingTimers(), 1u);
  f.poll();
  EXPECT_EQ(f.checks, 1);

  f.watch.watch({});
  EXPECT_FALSE(f.watch.isWatching());
  EXPECT_EQ(f.loop.pendingTimers(), 0u);
  f.loop.advance(1h);
  EXPECT_EQ(f.executor.queued(), 0u);
  EXPECT_EQ(f.checks, 1);
}

TEST(HostAppWatch, ReportsEachLaunchOnce) {
  Fixture f;
  f.watch.watch({kFigma, kOther});
  f.poll();
  EXPECT_TRUE(f.launches.empty());

  f.running.insert("/opt/Figma");
  f.poll();
  EXPECT_EQ(f.launches, std::vector<std::string>{"/opt/Figma|figma"});
  f.poll();
  EXPECT_EQ(f.launches.size(), 1u) << "still running is no new launch";

  // A poll has to see the app gone before its return counts as a new launch. The final list
  // therefore names Figma twice and the other app once.
  f.running.clear();
  f.poll();
  f.running.insert("/opt/Figma");
  f.running.insert("/opt/Other");
  f.poll();
  EXPECT_EQ(f.launches, (std::vector<std::string>{"/opt/Figma|figma", "/opt/Figma|figma", "/opt/Other|-"}));
}

TEST(HostAppWatch, AnAppFoundRunningAtTheFirstPollCountsAsLaunched) {
  Fixture f;
  // Runs before the watch begins. With no earlier reading to compare, the first poll treats it as
  // a launch.
  f.running.insert("/opt/Figma");
  f.watch.watch({kFigma});
  f.poll();
  EXPECT_EQ(f.launches, std::vector<std::string>{"/opt/Figma|figma"});
}

TEST(HostAppWatch, AReadThatEndsAfterTheWatchStoppedIsDropped) {
  Fixture f;
  f.watch.watch({kFigma});
  f.loop.advance(HostAppWatch::kInterval);
  EXPECT_EQ(f.executor.queued(), 1u);
  f.running.insert("/opt/Figma");
  // The read is already queued and will find the app running, but nobody awaits it by the time the
  // answer arrives.
  f.watch.watch({});
  f.executor.runAll();
  f.loop.runPending();
  EXPECT_TRUE(f.launches.empty());
  EXPECT_EQ(f.loop.pendingTimers(), 0u);

  // Watching again starts afresh, and a read that is dropped leaves no gap in the polling.
  f.watch.watch({kOther});
  f.running.insert("/opt/Other");
  f.poll();
  EXPECT_EQ(f.launches, std::vector<std::string>{"/opt/Other|-"});
}

TEST(HostAppWatch, AppsNoLongerAwaitedAreNotReported) {
  Fixture f;
  f.watch.watch({kFigma});
  f.loop.advance(HostAppWatch::kInterval);
  f.running.insert("/opt/Figma");
  // The answer for the old list must not be reported, nor may it end the polling that the new list
  // needs.
  f.watch.watch({kOther}); // while the read runs
  f.executor.runAll();
  f.loop.runPending();
  EXPECT_TRUE(f.launches.empty());
  EXPECT_EQ(f.loop.pendingTimers(), 1u) << "polling goes on for the other app";
}

} // namespace
} // namespace torvik::host_app_watch_test
