/*
 * Checks a one-shot timer that keeps counting while the computer is suspended, and the wake alarm
 * that can help it notice a resume. The timer tests run on virtual time: a fake loop moves one
 * clock, and the kit adds suspended time on top to form the continuous clock. The alarm tests use
 * a real loop and the boot clock, so they allow generous waiting limits and check mostly order and
 * lower bounds.
 */
#include "platform/ContinuousTimer.h"

#include "platform/TimerFdWakeAlarm.h"
#include "support/FakeLoop.h"
#include "support/FakeWakeAlarm.h"
#include "support/RealLoop.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace torvik::continuous_timer_test {
namespace continuous_timer_test {
namespace {

using namespace std::chrono_literals;
using test::FakeLoop;
using test::FakeWakeAlarm;

/// A timer on virtual time whose continuous clock runs with the loop's plus the time the test
/// spent suspended; it counts its clock readings and its firings.
struct TimerKit {
  FakeLoop loop;
  FakeWakeAlarm alarm;
  // Added to the continuous clock alone. Raising it makes that clock jump while the loop's own
  // timers stand still, as they do in a real suspend.
  std::chrono::milliseconds suspended{0};
  int readings = 0;
  int fired = 0;
  // Declared last so that it is destroyed first: it cancels its alarm and its loop timer when it
  // goes, and both must still exist then.
  std::unique_ptr<ContinuousTimer> timer;

  explicit TimerKit(bool withAlarm = false) {
    // The clock function captures the kit itself, so a kit has to stay where it was built for as
    // long as its timer lives.
    timer = std::make_unique<ContinuousTimer>(
        loop,
        [this] {
          ++readings;
          return loop.now().time_since_epoch() + suspended;
        },
        withAlarm ? &alarm : nullptr);
  }
  void start(std::chrono::milliseconds delay) {
    timer->start(delay, [this] { ++fired; });
  }
  /// Lets `by` pass on both clocks.
  void advance(std::chrono::milliseconds by) { loop.advance(by); }
};

TEST(ContinuousTimer, FiresOnceTheDelayHasPassedAndNotBefore) {
  // Three of the delays lie around one minute, which is about how often a waiting timer looks at
  // the clock, so a due time just before, at and just after such a look is covered.
  const std::chrono::milliseconds delays[] = {0ms, 500ms, 59s, 60s, 61s, 4h};
  for (const auto delay : delays) {
    SCOPED_TRACE(delay.count());
    TimerKit kit;
    kit.start(delay);
    // A zero delay has no moment before it is due, so the check for firing too early is left out.
    if (delay > 0ms) {
      kit.advance(delay - 1ms);
      EXPECT_EQ(kit.fired, 0);
      EXPECT_TRUE(kit.timer->isWaiting());
    }
    kit.advance(1ms);
    EXPECT_EQ(kit.fired, 1);
    EXPECT_FALSE(kit.timer->isWaiting());
    kit.advance(8h);
    EXPECT_EQ(kit.fired, 1) << "one shot";
  }
}

TEST(ContinuousTimer, SuspendThatPassesTheDueTimeFiresRightAfterTheResume) {
  struct Case {
    const char* name;
    bool alarm;
    std::chrono::milliseconds suspended;
    std::chrono::milliseconds firesAfterResume;
  };
  // Started at 0 for 4 hours; the computer sleeps 1 hour in. The loop's clock stops meanwhile.
  const Case cases[] = {
      {"no alarm: the next recheck", false, 5h, ContinuousTimer::kRecheck},
      {"the alarm rings at the resume", true, 5h, 0ms},
      {"a sleep short of the due time leaves the rest", false, 2h, 1h},
      {"the same with an alarm", true, 2h, 1h},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TimerKit kit(c.alarm);
    kit.start(4h);
    kit.advance(1h);
    // After 1 hour awake, 5 hours asleep put the continuous clock at 6 hours, past the due time of
    // 4. With 2 hours asleep it reads 3, so 1 hour is left to wait.
    kit.suspended += c.suspended;
    // The fake alarm does not ring by itself. The test rings it where a real one would have gone
    // off during the sleep: at 6 hours, but not at 3.
    if (c.alarm && kit.loop.now().time_since_epoch() + kit.suspended >= *kit.alarm.moment) {
      kit.alarm.ring();
    }
    if (c.firesAfterResume > 0ms) {
      kit.advance(c.firesAfterResume - 1ms);
      EXPECT_EQ(kit.fired, 0);
      kit.advance(1ms);
    }
    EXPECT_EQ(kit.fired, 1);
  }
}

TEST(ContinuousTimer, AnEarlyWakeOnlyLooksAtTheClock) {
  TimerKit kit(true);
  kit.start(10min);
  kit.advance(3min);
  kit.alarm.ring(); // an early or stale wake
  kit.timer->recheck();
  EXPECT_EQ(kit.fired, 0);
  // Looking at the clock early must replace the waiting loop timer, not add another beside it.
  EXPECT_EQ(kit.loop.pendingTimers(), 1u);
  kit.advance(7min);
  EXPECT_EQ(kit.fired, 1);
}

TEST(ContinuousTimer, WaitingWakesTheLoopAtALowRate) {
  TimerKit kit;
  kit.start(4h);
  kit.advance(4h - 1ms);
  EXPECT_EQ(kit.loop.pendingTimers(), 1u);
  // Four hours hold 240 minutes, so the limit of 242 leaves two readings to spare.
  EXPECT_LE(kit.readings, 4 * 60 + 2) << "about one look at the clock a minute";
  kit.advance(1ms);
  EXPECT_EQ(kit.fired, 1);
  EXPECT_EQ(kit.loop.pendingTimers(), 0u) << "nothing left once it fired";
}

TEST(ContinuousTimer, CancelRestartAndDestructionLeaveNothingBehind) {
  TimerKit kit(true);
  kit.start(10min);
  kit.timer->cancel();
  EXPECT_FALSE(kit.alarm.moment);
  EXPECT_EQ(kit.loop.pendingTimers(), 0u);
  kit.advance(20min);
  EXPECT_EQ(kit.fired, 0);

  // A new start replaces the waiting one; the alarm follows it.
  kit.start(10min);
  kit.advance(5min);
  kit.start(10min);
  // The restart comes 5 minutes in, which moves the due time to 15 minutes after the first start.
  // An alarm left at the old moment would ring 5 minutes too soon.
  EXPECT_EQ(*kit.alarm.moment, kit.loop.now().time_since_epoch() + 10min);
  kit.advance(10min - 1ms);
  EXPECT_EQ(kit.fired, 0);
  kit.advance(1ms);
  EXPECT_EQ(kit.fired, 1);

  // The callback may start the timer again.
  kit.timer->start(1min, [&kit] {
    // This runs inside the timer's own callback, so the timer must accept a new callback while the
    // old one is still running. The count goes from 1 to 2 after the first minute and to 3 after
    // the second.
    ++kit.fired;
    kit.start(1min);
  });
  kit.advance(2min);
  EXPECT_EQ(kit.fired, 3);

  kit.timer.reset();
  EXPECT_EQ(kit.loop.pendingTimers(), 0u);
  EXPECT_FALSE(kit.alarm.moment) << "the alarm is cancelled with the timer";
}

TEST(TimerFdWakeAlarm, WakesTheLoopOnceTheMomentHasPassedOnTheBootClock) {
  test::RealLoop loop;
  TimerFdWakeAlarm alarm(loop);
  ASSERT_TRUE(alarm.isWorking());
  const BootTimeClock clock;
  struct Case {
    const char* name;
    std::chrono::milliseconds from; ///< the moment, from now
  };
  // A moment that has already passed must still wake the loop instead of leaving it waiting.
  const Case cases[] = {{"a moment ahead", 50ms}, {"a moment already past", -1s}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto moment = clock.now() + c.from;
    std::optional<MonotonicClock::Duration> wokenAt;
    alarm.wakeAt(moment, [&] { wokenAt = clock.now(); });
    ASSERT_TRUE(loop.runUntil([&] { return wokenAt.has_value(); }, 20s));
    // Waking late is accepted, because a busy machine may delay the loop; waking early is not.
    EXPECT_GE(*wokenAt, moment);
  }
}

TEST(TimerFdWakeAlarm, OnlyTheLatestMomentWakes) {
  test::RealLoop loop;
  TimerFdWakeAlarm alarm(loop);
  const BootTimeClock clock;
  std::vector<int> woken;
  alarm.wakeAt(clock.now() - 1s, [&] { woken.push_back(1); });
  // The first moment is already past, but the loop has not run yet, so its callback must be
  // dropped when the second one is set.
  alarm.wakeAt(clock.now() + 30ms, [&] { woken.push_back(2); });
  ASSERT_TRUE(loop.runUntil([&] { return !woken.empty(); }, 20s));
  EXPECT_EQ(woken, std::vector<int>{2});

  alarm.wakeAt(clock.now() - 1s, [&] { woken.push_back(3); });
  alarm.cancel();
  // Setting a new moment after a cancel must not bring back the cancelled callback, although its
  // moment was due.
  alarm.wakeAt(clock.now() + 30ms, [&] { woken.push_back(4); });
  ASSERT_TRUE(loop.runUntil([&] { return woken.size() == 2; }, 20s));
  EXPECT_EQ(woken, (std::vector<int>{2, 4}));
}

TEST(TimerFdWakeAlarm, SaysHowLongUntilItRingsAndNothingOnceCancelled) {
  test::RealLoop loop;
  TimerFdWakeAlarm alarm(loop);
  const BootTimeClock clock;
  EXPECT_FALSE(alarm.timeLeft()) << "not set yet";
  alarm.wakeAt(clock.now() + 1h, [] {});
  const auto left = alarm.timeLeft();
  ASSERT_TRUE(left);
  EXPECT_GT(*left, 59min);
  // Some time passes between setting the alarm and asking, so the answer may lie a little under
  // the full hour but never above it.
  EXPECT_LE(*left, 1h);
  alarm.cancel();
  EXPECT_FALSE(alarm.timeLeft());
}

} // namespace
} // namespace continuous_timer_test
} // namespace torvik::continuous_timer_test
