/*
 * Checks the wording of an age computed from two dates, from "just now" up to a count of days,
 * including dates in the future and spans too long for the clock.
 */
#include "model/RelativeAge.h"

#include "model/UsageDay.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace torvik::relative_age_test {
namespace {

TEST(RelativeAge, WordsForEachRange) {
  const Date now = dateFromSecondsSince1970(1'800'000'000);
  struct Case {
    double secondsAgo;
    const char* text;
  };
  // Ages are cut down to whole units, never rounded up: 119.5 seconds is 1 minute and 172799 is
  // still 1 day. Days are the largest unit, and a negative age reads as "just now".
  for (const auto& c : std::vector<Case>{
           {0, "just now"},
           {59, "just now"},
           {59.999, "just now"},
           {60, "1 min ago"},
           {119.5, "1 min ago"},
           {3599, "59 min ago"},
           {3600, "1 h ago"},
           {86399, "23 h ago"},
           {86400, "1 day ago"},
           {172799, "1 day ago"},
           {172800, "2 days ago"},
           {10 * 86400 + 5, "10 days ago"},
           {365 * 86400.0, "365 days ago"},
           {1000.0 * 86400, "1000 days ago"},
           {-10, "just now"},
           {-100000, "just now"},
       }) {
    SCOPED_TRACE(c.secondsAgo);
    const Date since =
        now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(c.secondsAgo));
    EXPECT_EQ(RelativeAge::text(since, now), c.text);
  }
}

TEST(RelativeAge, AgesBeyondTheClocksSpanStillReadInDays) {
  // Both dates fit the clock, but the span between them does not fit its nanosecond count.
  const auto since = IsoDate::parse("1700-01-01T00:00:00Z");
  const auto now = IsoDate::parse("2026-01-01T00:00:00Z");
  ASSERT_TRUE(since && now);
  // The 326 years exceed the roughly 292 that a signed 64-bit nanosecond count can hold, so the
  // expected number comes from calendar days and not from subtracting the dates.
  const int64_t days = UsageDay::daysFromCivil(2026, 1, 1) - UsageDay::daysFromCivil(1700, 1, 1);
  EXPECT_EQ(RelativeAge::text(*since, *now), std::to_string(days) + " days ago");
  EXPECT_EQ(RelativeAge::text(*now, *since), "just now");
}

} // namespace
} // namespace torvik::relative_age_test
