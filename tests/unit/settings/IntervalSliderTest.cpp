// The check-interval slider: keyboard steps store at once, a drag glides to the nearest stop
// and stores only at the glide's end, and a new drag cancels a glide.
#include "settings/IntervalSlider.h"

#include "support/FakeLoop.h"

#include <cmath>
#include <gtest/gtest.h>

namespace torvik::interval_slider_test {
namespace {

using namespace std::chrono_literals;

// Tests the slider's two ways of changing the interval on a virtual loop. A key press or a value
// in minutes picks a stop and stores it within the call; a drag moves the knob freely, and letting
// go starts a timed glide that stores on its last frame. Positions 0 to 6 run from 1 min to
// Manual, while the stored values are seconds. editingChanged() brackets a drag, moved() reports
// positions within it, and loop.advance() plays the glide's timers.
struct SliderRig {
  test::FakeLoop loop;
  std::optional<int64_t> stored;
  // Keeps each store in order, so a repeated write shows up even when the value is the same.
  std::vector<int> writes;
  // The write callback also updates stored, which the read callback returns, so the slider sees
  // its own change on the next read as it would with real preferences.
  IntervalSlider slider{loop, [this] { return stored; },
                        [this](ProbeInterval interval) {
                          writes.push_back(interval.rawValue());
                          stored = interval.rawValue();
                        }};
};

TEST(IntervalSlider, TheStoredValueShowsAsItsNearestStop) {
  struct Case {
    std::optional<int64_t> stored;
    const char* label;
    double position;
  };
  // 120 seconds lies 60 from 1 min and 180 from 5 min, so it shows as 1 min. A negative value
  // isn't matched to a stop: -5 shows the same 15 min as an empty store.
  const Case cases[] = {
      {std::nullopt, "15 min", 2}, {120, "1 min", 0}, {-5, "15 min", 2}, {0, "Manual", 6}, {14400, "4 h", 5},
  };
  for (const auto& c : cases) {
    SliderRig rig;
    rig.stored = c.stored;
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IntervalSlider::label(rig.slider.shown()), c.label);
    EXPECT_EQ(rig.slider.position(), c.position);
    EXPECT_TRUE(rig.writes.empty()) << "showing never stores";
  }
  EXPECT_EQ(IntervalSlider::labels(),
            (std::vector<std::string>{"1 min", "5 min", "15 min", "30 min", "1 h", "4 h", "Manual"}));
}

TEST(IntervalSlider, AKeyboardChangeMovesAtLeastOneStopAndStoresAtOnce) {
  SliderRig rig;
  rig.stored = 900;
  // 2.3 rounds back to stop 2, where the knob already is, and a small key step would never get
  // anywhere. It therefore goes one stop on, to 3, which is 1800 seconds.
  rig.slider.moved(2.3, false);
  EXPECT_EQ(rig.writes, std::vector<int>{1800}) << "less than a stop to the right is the next stop";
  EXPECT_EQ(rig.loop.pendingTimers(), 0u) << "no glide";
  // From stop 3 this is a move of 2.8 stops, so plain rounding applies: 0.2 gives stop 0, 60
  // seconds.
  rig.slider.moved(0.2, false);
  EXPECT_EQ(rig.writes, (std::vector<int>{1800, 60})) << "a whole stop or more lands on the nearest";
  rig.slider.moved(0.0, false);
  EXPECT_EQ(rig.writes, (std::vector<int>{1800, 60})) << "the same stop is not written again";
}

TEST(IntervalSlider, AValueInMinutesAsksForItsStopAndMovesAtLeastOneStopItsWay) {
  using P = ProbeInterval;
  struct Case {
    const char* name;
    ProbeInterval from;
    double minutes;
    ProbeInterval stop;
  };
  // In minutes Manual is 0 and so lies below 1 min, although it is the rightmost position on the
  // slider. From 15, a request for 16 is still nearest to 15 and so moves on to 30; 100 is 40 away
  // from 60 but 140 from 240, so it gives 1 h.
  const Case cases[] = {
      {"a stop's own minutes", P::fifteenMinutes, 60, P::oneHour},
      {"zero is manual", P::fifteenMinutes, 0, P::manual},
      {"the same minutes stay", P::fifteenMinutes, 15, P::fifteenMinutes},
      {"a minute up is the next stop", P::fifteenMinutes, 16, P::thirtyMinutes},
      {"a minute down is the stop before", P::fifteenMinutes, 14, P::fiveMinutes},
      {"past the next stop, the nearest", P::fifteenMinutes, 100, P::oneHour},
      {"far past, the last", P::fifteenMinutes, 1000, P::fourHours},
      {"below every stop, manual", P::oneMinute, -5, P::manual},
      {"up from manual", P::manual, 0.5, P::oneMinute},
      {"nothing above the last", P::fourHours, 300, P::fourHours},
      {"not a number moves nothing", P::fiveMinutes, std::nan(""), P::fiveMinutes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IntervalSlider::stopForMinutes(c.from, c.minutes).rawValue(), c.stop.rawValue());
  }
  EXPECT_EQ(IntervalSlider::minutes(P::fourHours), IntervalSlider::kMostMinutes);
  EXPECT_EQ(IntervalSlider::minutes(P::manual), 0);

  SliderRig rig;
  rig.stored = 900;
  rig.slider.minutesRequested(16);
  EXPECT_EQ(rig.writes, std::vector<int>{1800}) << "stored at once, as a key stores";
  EXPECT_EQ(rig.loop.pendingTimers(), 0u) << "no glide";
  rig.slider.minutesRequested(30);
  EXPECT_EQ(rig.writes, std::vector<int>{1800}) << "the same stop is not written again";
}

TEST(IntervalSlider, ADragGlidesToTheNearestStopAndStoresAtTheEnd) {
  SliderRig rig;
  rig.slider.editingChanged(true);
  rig.slider.moved(3.7, true); // between 30 min and 1 h, nearer 1 h
  EXPECT_EQ(IntervalSlider::label(rig.slider.shown()), "1 h");
  EXPECT_DOUBLE_EQ(rig.slider.position(), 3.7) << "the knob follows the pointer";
  EXPECT_TRUE(rig.writes.empty());
  rig.slider.editingChanged(false);
  EXPECT_TRUE(rig.slider.isMoving());
  // One frame short of the end: the knob already stands on stop 4, but nothing is written until
  // the last frame runs.
  rig.loop.advance(IntervalSlider::kFrameTime * (IntervalSlider::kGlideFrames - 1));
  EXPECT_TRUE(rig.writes.empty()) << "the store happens only at the glide's end";
  EXPECT_DOUBLE_EQ(rig.slider.position(), 4.0);
  rig.loop.advance(IntervalSlider::kFrameTime);
  EXPECT_EQ(rig.writes, std::vector<int>{3600});
  EXPECT_FALSE(rig.slider.isMoving());
  EXPECT_DOUBLE_EQ(rig.slider.position(), 4.0);
}

TEST(IntervalSlider, GrabbingTheKnobDuringTheGlideCancelsItsStore) {
  SliderRig rig;
  rig.slider.editingChanged(true);
  rig.slider.moved(3.7, true);
  rig.slider.editingChanged(false);
  // Part of the way through the glide, before its last frame.
  rig.loop.advance(48ms);
  rig.slider.editingChanged(true);
  rig.slider.moved(1.1, true);
  // Long enough for the first glide to have finished, had grabbing the knob not cancelled it.
  rig.loop.advance(1s);
  EXPECT_TRUE(rig.writes.empty());
  rig.slider.editingChanged(false);
  rig.loop.advance(1s);
  // 1.1 rounds to stop 1, 300 seconds. The 3600 of the cancelled glide must not appear before it.
  EXPECT_EQ(rig.writes, std::vector<int>{300});
}

TEST(IntervalSlider, ReleasingOnAStopStoresAfterOneFrameAndNothingWhenUnchanged) {
  SliderRig rig;
  rig.stored = 900;
  rig.slider.editingChanged(true);
  rig.slider.moved(1.0, true);
  rig.slider.editingChanged(false);
  // The knob was released exactly on a stop, so there is no distance to glide and one frame is
  // enough.
  rig.loop.advance(IntervalSlider::kFrameTime);
  EXPECT_EQ(rig.writes, std::vector<int>{300});

  rig.slider.editingChanged(true);
  rig.slider.moved(1.0, true);
  rig.slider.editingChanged(false);
  rig.loop.advance(1s);
  EXPECT_EQ(rig.writes, std::vector<int>{300}) << "the stored stop is not written again";
}

TEST(IntervalSlider, ChangingTabsEndsADragOrAGlideWithoutStoring) {
  // Runs once with the knob still held and once two frames into the glide; cancel() must leave the
  // same state after both.
  for (const bool released : {false, true}) {
    SCOPED_TRACE(released ? "gliding" : "dragging");
    SliderRig rig;
    rig.stored = 900;
    int changes = 0;
    rig.slider.changed().connect([&] { ++changes; });
    rig.slider.editingChanged(true);
    rig.slider.moved(3.7, true);
    if (released) {
      rig.slider.editingChanged(false);
      rig.loop.advance(IntervalSlider::kFrameTime * 2);
    }
    const int before = changes;
    rig.slider.cancel();
    EXPECT_EQ(changes, before + 1) << "the knob goes back to the stored stop";
    EXPECT_FALSE(rig.slider.isMoving());
    EXPECT_EQ(IntervalSlider::label(rig.slider.shown()), "15 min");
    EXPECT_DOUBLE_EQ(rig.slider.position(), 2.0);
    EXPECT_EQ(rig.loop.pendingTimers(), 0u);
    rig.loop.advance(1s);
    EXPECT_TRUE(rig.writes.empty());
    // Shown anew, the pane is no longer dragging: a key stores at once.
    rig.slider.moved(2.3, false);
    // Only a slider that has forgotten the drag stores within the call. From stop 2, 2.3 moves on
    // to stop 3, 1800 seconds.
    EXPECT_EQ(rig.writes, std::vector<int>{1800});
  }
  SliderRig idle;
  int changes = 0;
  idle.slider.changed().connect([&] { ++changes; });
  idle.slider.cancel();
  EXPECT_EQ(changes, 0) << "nothing to end, nothing to draw";
}

TEST(IntervalSlider, AGoneSliderLeavesNoTimerBehind) {
  test::FakeLoop loop;
  {
    // Lives in an inner scope so that it is destroyed in mid-glide while the loop stays. The write
    // callback fails the test if a store still happens.
    IntervalSlider slider(
        loop, [] { return std::optional<int64_t>(); }, [](ProbeInterval) { FAIL(); });
    slider.editingChanged(true);
    slider.moved(4.4, true);
    slider.editingChanged(false);
  }
  EXPECT_EQ(loop.pendingTimers(), 0u);
  // Would fire a leftover timer, whose callback would reach into the destroyed slider.
  loop.advance(1s);
}

} // namespace
} // namespace torvik::interval_slider_test
