/*
 * Checks how a probe interval is found from a number of seconds or a slider position, using tables
 * of cases. The stops rise from 60 to 14400 seconds, with manual, stored as 0, last. Exact lookup,
 * nearest lookup, rounding and drag steps are tested apart because they treat values between two
 * stops differently.
 */
#include "model/ProbeInterval.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace torvik::probe_interval_test {
namespace {

TEST(ProbeInterval, RawValuesAndSliderPositions) {
  // Row order is part of the test: the loop index is the expected position, so oneMinute is 0 and
  // manual is 6.
  const std::vector<std::pair<ProbeInterval, int>> cases = {{ProbeInterval::oneMinute, 60},
                                                            {ProbeInterval::fiveMinutes, 300},
                                                            {ProbeInterval::fifteenMinutes, 900},
                                                            {ProbeInterval::thirtyMinutes, 1800},
                                                            {ProbeInterval::oneHour, 3600},
                                                            {ProbeInterval::fourHours, 14400},
                                                            {ProbeInterval::manual, 0}};
  for (std::size_t position = 0; position < cases.size(); ++position) {
    const auto& [interval, raw] = cases[position];
    SCOPED_TRACE(raw);
    EXPECT_EQ(interval.rawValue(), raw);
    EXPECT_EQ(interval.position(), static_cast<int>(position));
    EXPECT_EQ(ProbeInterval::fromRawValue(raw), interval);
  }
  // Only exact values match here, while fromStored turns the same 120 into oneMinute.
  EXPECT_FALSE(ProbeInterval::fromRawValue(120));
  EXPECT_FALSE(ProbeInterval::fromRawValue(-60));
}

TEST(ProbeInterval, FromStoredPicksTheNearestAutomaticInterval) {
  struct Case {
    int64_t seconds;
    ProbeInterval expected;
  };
  // Zero and negative values are not matched by distance: 0 is manual although 60 is near, and
  // negatives give fifteenMinutes. At 9000 both neighbours are 5400 away. The int64_t minimum is
  // included because 60 minus it would overflow.
  const std::vector<Case> cases = {
      {0, ProbeInterval::manual},
      {900, ProbeInterval::fifteenMinutes},
      {120, ProbeInterval::oneMinute},
      {180, ProbeInterval::oneMinute},   // tie between 60 and 300: the shorter
      {600, ProbeInterval::fiveMinutes}, // tie between 300 and 900
      {1, ProbeInterval::oneMinute},
      {9000, ProbeInterval::oneHour}, // halfway between 3600 and 14400: the shorter
      {9001, ProbeInterval::fourHours},
      {100000, ProbeInterval::fourHours},
      {std::numeric_limits<int64_t>::max(), ProbeInterval::fourHours},
      {-5, ProbeInterval::fifteenMinutes},
      {std::numeric_limits<int64_t>::min(), ProbeInterval::fifteenMinutes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(ProbeInterval::fromStored(c.seconds), c.expected);
  }
}

TEST(ProbeInterval, NearestRoundsHalvesAwayFromZeroAndClamps) {
  struct Case {
    double position;
    ProbeInterval expected;
  };
  // 2.5 rounds to 3, and -0.5 rounds to -1 before it is clamped to 0. Infinity and NaN must be
  // caught before a conversion to int, which is undefined for them.
  const std::vector<Case> cases = {
      {2.5, ProbeInterval::thirtyMinutes},
      {2.49, ProbeInterval::fifteenMinutes},
      {-3, ProbeInterval::oneMinute},
      {-0.5, ProbeInterval::oneMinute},
      {9, ProbeInterval::manual},
      {5.5, ProbeInterval::manual},
      {std::numeric_limits<double>::infinity(), ProbeInterval::manual},
      {std::nan(""), ProbeInterval::oneMinute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(ProbeInterval::nearest(c.position), c.expected);
  }
}

TEST(ProbeInterval, SteppedFollowsADragOneStopAtATime) {
  struct Case {
    ProbeInterval from;
    double toward;
    ProbeInterval expected;
  };
  // A step rounds away from the starting stop: 0 toward 3.6 gives 4, and 6 toward 5.8 gives 5. So
  // 0.4 already leaves stop 0, where nearest would stay.
  const std::vector<Case> cases = {
      {ProbeInterval::oneMinute, 0.4, ProbeInterval::fiveMinutes},
      {ProbeInterval::fiveMinutes, 1.0, ProbeInterval::fiveMinutes},
      {ProbeInterval::fiveMinutes, 0.7, ProbeInterval::oneMinute},
      {ProbeInterval::oneMinute, 3.6, ProbeInterval::oneHour},
      {ProbeInterval::manual, 5.8, ProbeInterval::fourHours},
      {ProbeInterval::manual, 6.9, ProbeInterval::manual},        // clamped at the last stop
      {ProbeInterval::oneMinute, -0.2, ProbeInterval::oneMinute}, // clamped at the first
      {ProbeInterval::oneMinute, -4, ProbeInterval::oneMinute},
      {ProbeInterval::fifteenMinutes, 1.0, ProbeInterval::fiveMinutes}, // exactly one stop away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.rawValue()) + " toward " + std::to_string(c.toward));
    EXPECT_EQ(ProbeInterval::stepped(c.from, c.toward), c.expected);
  }
}

TEST(ProbeInterval, SnapFramesEaseOutAndEndExactlyOnTheTarget) {
  // The curve is a cubic ease-out: the first of four frames is 6 * (1 - 27/64) = 3.46875. These
  // fractions are exact in binary, so plain equality works.
  EXPECT_EQ(ProbeInterval::snapFrames(0, 6, 4), (std::vector<double>{3.46875, 5.25, 5.90625, 6}));
  EXPECT_EQ(ProbeInterval::snapFrames(2, 2, 10), (std::vector<double>{2}));
  EXPECT_EQ(ProbeInterval::snapFrames(1, 4, 0), (std::vector<double>{4}));
  EXPECT_EQ(ProbeInterval::snapFrames(1, 4, -3), (std::vector<double>{4}));

  // Thirds are inexact, so the first two frames get a tolerance: 2 + 3 * 19/27 is about 4.1111.
  const std::vector<double> frames = ProbeInterval::snapFrames(2, 5, 3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_NEAR(frames[0], 4.1111, 1e-4);
  EXPECT_NEAR(frames[1], 4.8889, 1e-4);
  EXPECT_EQ(frames[2], 5.0);
}

} // namespace
} // namespace torvik::probe_interval_test
