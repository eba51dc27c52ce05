/*
 * Runs the snapshot writer over virtual time and a hand-driven executor, so that a test decides
 * when a wait ends and when a write happens. A notice passes through scheduleWrite, the coalescing
 * wait on the loop, a job on the executor and then the loop's pending work, in that order. The kit
 * owns these parts and the snapshot that the writer's callback hands out. Tests change that
 * snapshot, step the parts and compare the reload count, the file and the writer's lastWritten and
 * lastDrawn.
 */
#include "exchange/WidgetSnapshotWriter.h"

#include "platform/FileIO.h"
#include "support/FakeLoop.h"
#include "support/ManualExecutor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::widget_snapshot_writer_test {
namespace {

using namespace torvik::test;

using namespace std::chrono_literals;

struct CountingReloader final : WidgetReloader {
  int reloads = 0;
  void reloadAllTimelines() override { ++reloads; }
};

/// A writer over virtual time whose snapshot the test changes between notices.
struct WidgetKit {
  TempHome home;
  FakeLoop loop;
  ManualExecutor executor;
  CountingReloader reloader;
  TorvikWidgetSnapshot next;
  int builds = 0;
  // Built from home, so it has to stay below it: members are initialised in the order they are
  // declared.
  std::optional<std::filesystem::path> container = home.path() / ".local/share/torvik/widgets";
  // Declared last because it is constructed from the members above, and so it is also destroyed
  // before them. The callback captures this, so the kit must stay where it was made.
  WidgetSnapshotWriter writer{loop, executor, container,
                              [this] {
                                ++builds;
                                return std::optional(next);
                              },
                              reloader};

  /// A notice, its coalescing wait and its write.
  void notice() {
    writer.scheduleWrite();
    // The executor has no job to run before this wait is over.
    loop.advance(WidgetSnapshotWriter::kCoalescing);
    executor.runAll();
    loop.runPending();
  }
  /// A notice whose snapshot shows something new.
  void visibleChange() {
    next.totalServers += 1;
    notice();
  }
  /// A notice whose write is handed to the executor and left there.
  void queueWrite(int64_t totalServers) {
    // Two calls in a row leave two jobs in the queue, which lets a test pick the order in which
    // they finish.
    next.totalServers = totalServers;
    writer.scheduleWrite();
    loop.advance(WidgetSnapshotWriter::kCoalescing);
  }
  /// The servers count of the snapshot in the file.
  std::optional<int64_t> onDisk() const {
    // A missing file and a text that does not decode both give nullopt, so a comparison with a
    // count fails in either case.
    const auto text = FileIO::readRegularFile(*container / "widget-status.json");
    if (!text) {
      return std::nullopt;
    }
    const auto decoded = TorvikWidgetSnapshot::decode(*text);
    return decoded ? std::optional<int64_t>(decoded->totalServers) : std::nullopt;
  }
};

TEST(WidgetSnapshotWriter, FirstSnapshotReloadsAtOnceAndInvisibleChangesNever) {
  WidgetKit kit;
  kit.notice();
  EXPECT_EQ(kit.reloader.reloads, 1);
  EXPECT_TRUE(std::filesystem::exists(*kit.container / "widget-status.json"));

  // More than a minute after the first reload, so the limit on reloads cannot be what holds the
  // next one back.
  kit.loop.advance(70s);
  kit.next.generated += 70s;
  kit.next.checking = true;
  kit.notice();
  EXPECT_EQ(kit.reloader.reloads, 1) << "only the time and the check flag changed";
  EXPECT_EQ(kit.writer.lastWritten()->checking, true) << "the file is rewritten all the same";
  EXPECT_FALSE(kit.writer.hasTrailingReload());
}

TEST(WidgetSnapshotWriter, ChangesInsideTheMinuteGetOneTrailingReloadAtItsEnd) {
  WidgetKit kit;
  kit.notice(); // reload at t0 + 0.8 s
  kit.loop.advance(20s);
  kit.visibleChange();
  EXPECT_EQ(kit.reloader.reloads, 1);
  EXPECT_TRUE(kit.writer.hasTrailingReload());
  kit.loop.advance(10s);
  kit.visibleChange();
  // The coalescing timers have fired by now, so the one timer left is the trailing reload set up
  // by the first change.
  EXPECT_EQ(kit.loop.pendingTimers(), 1u) << "no second trailing reload";

  // Both notices also advanced the loop by the coalescing wait, so 20 s + 10 s + 2 waits have
  // passed since the reload. This step stops at 59.999 s, and the next millisecond completes the
  // minute.
  kit.loop.advance(60s - 20s - 10s - 2 * WidgetSnapshotWriter::kCoalescing - 1ms);
  EXPECT_EQ(kit.reloader.reloads, 1);
  kit.loop.advance(1ms);
  EXPECT_EQ(kit.reloader.reloads, 2);
  EXPECT_EQ(kit.writer.lastDrawn(), kit.writer.lastWritten()) << "drawn what was written last";
}

TEST(WidgetSnapshotWriter, ChangeAfterAQuietMinuteReloadsAtOnce) {
  WidgetKit kit;
  kit.notice();
  kit.loop.advance(70s);
  kit.visibleChange();
  EXPECT_EQ(kit.reloader.reloads, 2);
  EXPECT_FALSE(kit.writer.hasTrailingReload());

  kit.loop.advance(10s);
  kit.visibleChange();
  ASSERT_TRUE(kit.writer.hasTrailingReload());
  // 10 s and one coalescing wait of the minute are already gone, so 60 s is more than the rest of
  // it.
  kit.loop.advance(60s);
  EXPECT_EQ(kit.reloader.reloads, 3);
}

TEST(WidgetSnapshotWriter, ACalmRunAtAShortIntervalKeepsTheDrawnSnapshotFresh) {
  WidgetKit kit;
  kit.next.checkEverySeconds = 60;
  kit.notice();
  ASSERT_EQ(kit.reloader.reloads, 1);
  // An hour of checks that change nothing the widgets draw, one a minute.
  for (int minute = 1; minute <= 60; ++minute) {
    // The notice adds the coalescing wait back, so each round takes exactly 60 s, in step with
    // generated.
    kit.loop.advance(60s - WidgetSnapshotWriter::kCoalescing);
    kit.next.generated += 60s;
    kit.notice();
    const double drawnAge = secondsSince1970(kit.writer.lastWritten()->generated) -
                            secondsSince1970(kit.writer.lastDrawn()->generated);
    ASSERT_LT(drawnAge, kit.writer.lastDrawn()->staleAfterSeconds()) << "minute " << minute;
  }
  // The first reload plus 60 / 5 = 12 for age alone makes 13, although no visible change took
  // place.
  EXPECT_EQ(kit.reloader.reloads, 1 + 60 / 5) << "one reload every five minutes, not one a minute";
}

TEST(WidgetSnapshotWriter, WithoutASharedFolderNothingIsWrittenOrReloaded) {
  TempHome home;
  FakeLoop loop;
  ManualExecutor executor;
  CountingReloader reloader;
  WidgetSnapshotWriter writer(
      loop, executor, std::nullopt, [] { return std::optional(TorvikWidgetSnapshot{}); }, reloader);
  writer.scheduleWrite();
  loop.advance(WidgetSnapshotWriter::kCoalescing);
  // The writer stops before the executor: no job is queued, rather than one that fails.
  EXPECT_EQ(executor.runAll(), 0u);
  loop.runPending();
  EXPECT_EQ(reloader.reloads, 0);
  EXPECT_FALSE(writer.lastWritten().has_value());
}

TEST(WidgetSnapshotWriter, BurstOfNoticesBuildsOnce) {
  WidgetKit kit;
  // The ten notices span 100 ms, well inside one coalescing wait.
  for (int i = 0; i < 10; ++i) {
    kit.writer.scheduleWrite();
    kit.loop.advance(10ms);
  }
  kit.loop.advance(WidgetSnapshotWriter::kCoalescing);
  kit.executor.runAll();
  kit.loop.runPending();
  EXPECT_EQ(kit.builds, 1);
  EXPECT_EQ(kit.reloader.reloads, 1);
}

TEST(WidgetSnapshotWriter, SlowFirstWriteNeverLeavesTheOlderSnapshotOnDisk) {
  struct Case {
    const char* name;
    bool newestFirst;
  };
  const Case cases[] = {
      {"the first write finishes after the second", true},
      {"the first write holds the file while the second waits", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WidgetKit kit;
    kit.queueWrite(1);
    kit.queueWrite(2);
    ASSERT_EQ(kit.executor.queued(), 2u);

    // With two jobs queued, runNewest takes the snapshot with 2 servers and runOne the one with 1.
    // The second round has a single job left.
    c.newestFirst ? kit.executor.runNewest() : kit.executor.runOne();
    kit.loop.runPending();
    EXPECT_EQ(kit.reloader.reloads, c.newestFirst ? 1 : 0) << "no reload while the newest is on its way";
    c.newestFirst ? kit.executor.runNewest() : kit.executor.runOne();
    kit.loop.runPending();

    // When the older write runs last, it must leave the file alone, or this would read 1.
    EXPECT_EQ(kit.onDisk(), 2);
    EXPECT_EQ(kit.reloader.reloads, 1);
    ASSERT_TRUE(kit.writer.lastDrawn());
    EXPECT_EQ(kit.writer.lastDrawn()->totalServers, 2);
  }
}

TEST(WidgetSnapshotWriter, TrailingReloadWaitsForAWriteStillOnItsWay) {
  WidgetKit kit;
  kit.notice(); // reload at t0 + 0.8 s
  kit.loop.advance(20s);
  kit.visibleChange();
  ASSERT_TRUE(kit.writer.hasTrailingReload());
  kit.queueWrite(kit.next.totalServers + 1);
  // This passes the end of the minute while the queued write has not run, so the trailing reload
  // falls due but is held.
  kit.loop.advance(60s);
  EXPECT_EQ(kit.reloader.reloads, 1) << "the widgets would read the file before the newest write";

  kit.executor.runAll();
  kit.loop.runPending();
  EXPECT_EQ(kit.reloader.reloads, 2);
  EXPECT_EQ(kit.writer.lastDrawn(), kit.writer.lastWritten());
  EXPECT_EQ(kit.onDisk(), kit.next.totalServers);
}

} // namespace
} // namespace torvik::widget_snapshot_writer_test
