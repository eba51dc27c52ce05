/*
 * Drives a WidgetTimeline with a fake loop and a real snapshot file. start() reads and draws once;
 * after that, timers redraw the age each minute and fetch a new timeline at the stale moment or
 * the reload date, whichever comes first. Tests advance the loop, rewrite the file between steps,
 * and look at the drawn entries and the timers left.
 */
#include "widgets/core/WidgetTimeline.h"

#include "WidgetTestKit.h"
#include "platform/FileIO.h"
#include "support/FakeLoop.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::widget_timeline_test {
namespace {

using namespace torvik::test;
using namespace std::chrono_literals;

/// A timeline on virtual time over a real snapshot file; the wall clock follows the loop, plus
/// whatever the test lets pass without it (a suspend).
struct TimelineKit {
  // Declaration order matters: loopStart reads loop, and timeline comes last so that it is
  // destroyed before the loop and the members its callbacks use. Those callbacks capture this, so
  // a kit must not be copied or moved.
  TempHome home;
  FakeLoop loop;
  const Loop::Clock::time_point loopStart = loop.now();
  std::chrono::milliseconds suspended{0};
  std::filesystem::path container = home.path() / ".local/share/torvik/widgets";
  std::vector<TorvikWidgetEntry> drawn;
  WidgetTimeline timeline{loop, [this] { return wall(); },
                          [this] { return TorvikTimelineProvider::readSnapshot(container); },
                          [this](const TorvikWidgetEntry& entry) { drawn.push_back(entry); }};

  Date wall() const {
    return widgetEpoch() + std::chrono::duration_cast<Date::duration>(loop.now() - loopStart) + suspended;
  }
  /// What the application would write, generated `ago` before now.
  void appWrites(std::chrono::seconds ago, std::optional<int64_t> interval = 60) {
    const auto snapshot = widgetSnapshotAt(wall() - ago, interval);
    // A false result means the write succeeded. A failed assertion leaves only this helper, not
    // the test that called it.
    ASSERT_FALSE(FileIO::writeAtomically(container / "widget-status.json", snapshot.encoded()));
  }
  const TorvikWidgetEntry& shown() const { return *timeline.entry(); }
};

TEST(WidgetTimeline, FadesAtTheStaleMomentWhenTheFileIsStillOld) {
  TimelineKit kit;
  kit.appWrites(0s); // every minute: old after 600 s
  kit.timeline.start();
  ASSERT_EQ(kit.drawn.size(), 1u);
  EXPECT_FALSE(kit.shown().isStale());
  EXPECT_TRUE(kit.timeline.isTicking());

  kit.loop.advance(600s);
  EXPECT_FALSE(kit.shown().isStale());
  // The first draw plus ticks at 60, 120 and so on up to 600 s. At exactly 600 s the entry is
  // still fresh.
  EXPECT_EQ(kit.drawn.size(), 1u + 10u) << "one tick a minute for the checked time";

  kit.loop.advance(1s);
  EXPECT_TRUE(kit.shown().isStale());
  EXPECT_EQ(kit.shown().date, kit.wall());
  EXPECT_FALSE(kit.timeline.isTicking()) << "a faded widget shows a clock time, not an age";
  EXPECT_EQ(kit.loop.pendingTimers(), 1u) << "only the next reload is waited for";
}

TEST(WidgetTimeline, StaysFreshWhenTheFileOnDiskIsNewerThanTheOneDrawn) {
  TimelineKit kit;
  kit.appWrites(0s);
  kit.timeline.start();
  kit.loop.advance(300s);
  kit.appWrites(0s); // written without a reload signal: nothing drawn changed
  // This reaches 601 s, when the first snapshot goes stale. The file is read again at that moment,
  // and its snapshot is only 301 s old.
  kit.loop.advance(301s);
  EXPECT_FALSE(kit.shown().isStale());
  EXPECT_EQ(kit.shown().snapshot->generated, widgetEpoch() + 300s);
  // The new stale moment, 901 s, comes before the reload date of 601 + 900 = 1501 s.
  EXPECT_EQ(kit.timeline.nextTimelineAt(), widgetEpoch() + 300s + 601s);
}

TEST(WidgetTimeline, TheReloadSignalReadsAtOnceAndRedrawsOnce) {
  TimelineKit kit;
  kit.appWrites(0s);
  kit.timeline.start();
  kit.loop.advance(10s);
  auto changed = widgetSnapshotAt(kit.wall(), 60);
  changed.problemCount = 1;
  ASSERT_FALSE(FileIO::writeAtomically(kit.container / "widget-status.json", changed.encoded()));
  const std::size_t before = kit.drawn.size();

  kit.timeline.reload();
  EXPECT_EQ(kit.drawn.size(), before + 1);
  EXPECT_EQ(kit.shown().snapshot->problemCount, 1);
  // One timer is for the next minute tick, the other for the next timeline.
  EXPECT_EQ(kit.loop.pendingTimers(), 2u) << "the old timeline's timers are gone";
}

TEST(WidgetTimeline, AsksForANewTimelineAfterFifteenMinutes) {
  TimelineKit kit;
  kit.appWrites(0s, 3600); // old only after three hours
  kit.timeline.start();
  EXPECT_EQ(kit.timeline.nextTimelineAt(), widgetEpoch() + 15min);
  kit.loop.advance(14min);
  kit.appWrites(0s, 3600);
  kit.loop.advance(1min);
  // The stale moment is 10801 s away, so the 900 s reload date decides when the file is read
  // again.
  EXPECT_EQ(kit.shown().date, widgetEpoch() + 15min);
  EXPECT_EQ(kit.shown().snapshot->generated, widgetEpoch() + 14min);
  EXPECT_EQ(kit.timeline.nextTimelineAt(), widgetEpoch() + 30min);
}

TEST(WidgetTimeline, WithoutAFileShowsNothingAndWakesOnlyForTheNextReload) {
  TimelineKit kit;
  kit.timeline.start();
  EXPECT_FALSE(kit.shown().snapshot);
  EXPECT_FALSE(kit.timeline.isTicking());
  EXPECT_EQ(kit.loop.pendingTimers(), 1u);
  kit.loop.advance(14min);
  // With no age to show there are no ticks, so 14 minutes pass without a redraw.
  EXPECT_EQ(kit.drawn.size(), 1u);
  kit.appWrites(0s);
  kit.loop.advance(1min);
  EXPECT_TRUE(kit.shown().snapshot) << "picked up at the reload date";
}

TEST(WidgetTimeline, TicksWhenTheAgeReachesAWholeMinute) {
  TimelineKit kit;
  kit.appWrites(45s);
  kit.timeline.start();
  // The snapshot is 45 s old at the start, so its age is now 59 s. Ticks follow the age and not
  // the moment of start(): they come at 15 s and 75 s.
  kit.loop.advance(14s);
  EXPECT_EQ(kit.drawn.size(), 1u);
  kit.loop.advance(1s);
  EXPECT_EQ(kit.drawn.size(), 2u) << "\"1 min ago\" turns on time";
  kit.loop.advance(60s);
  EXPECT_EQ(kit.drawn.size(), 3u);
}

TEST(WidgetTimeline, AfterASuspendTheNextTickCatchesUpWithAPassedDate) {
  TimelineKit kit;
  kit.appWrites(0s);
  kit.timeline.start();
  kit.suspended = 2h; // the loop's timers did not count the sleep
  // The first tick finds the wall clock 7260 s past generated, far over the 600 s limit, although
  // the timer for the stale moment still has 541 s to run.
  kit.loop.advance(60s);
  EXPECT_TRUE(kit.shown().isStale());
  EXPECT_EQ(kit.shown().date, kit.wall());
}

TEST(WidgetTimeline, NothingRunsAfterItIsGone) {
  FakeLoop loop;
  int redraws = 0;
  {
    WidgetTimeline timeline(
        loop, [] { return widgetEpoch(); }, [] { return std::optional(widgetSnapshotAt(widgetEpoch())); },
        [&](const TorvikWidgetEntry&) { ++redraws; });
    timeline.start();
  }
  EXPECT_EQ(loop.pendingTimers(), 0u);
  // The loop outlives the timeline, so a timer left behind would call into a destroyed object
  // here.
  loop.advance(1h);
  EXPECT_EQ(redraws, 1);
}

} // namespace
} // namespace torvik::widget_timeline_test
