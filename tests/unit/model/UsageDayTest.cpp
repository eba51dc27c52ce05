#include "model/UsageDay.h"

#include <gtest/gtest.h>
#include <memory>

namespace torvik::usage_day_test {
namespace {

std::unique_ptr<icu::TimeZone> zone(const char* id) {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString(id, -1, US_INV)));
}

Date at(int64_t seconds) {
  return Date{std::chrono::seconds(seconds)};
}

TEST(UsageDay, DaysFromCivilCountsFromTheEpoch) {
  struct Case {
    int64_t year, month, day, index;
  };
  const Case cases[] = {
      {1970, 1, 1, 0},      {1969, 12, 31, -1},   {2000, 3, 1, 11017},  {2024, 2, 29, 19782},
      {2026, 3, 15, 20527}, {1900, 3, 1, -25508}, {2100, 2, 28, 47540},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(UsageDay::daysFromCivil(c.year, c.month, c.day), c.index);
  }
}

TEST(UsageDay, DayIndexIsTheLocalDateInTheGivenZone) {
  // 2022-01-08 23:59:59 UTC is already the next day east of UTC.
  const Date lastSecond = at(1641686399);
  EXPECT_EQ(UsageDay::dayIndex(lastSecond, *zone("UTC")), 19000);
  EXPECT_EQ(UsageDay::dayIndex(lastSecond, *zone("Asia/Tokyo")), 19001);
  EXPECT_EQ(UsageDay::dayIndex(lastSecond, *zone("America/Los_Angeles")), 19000);
  EXPECT_EQ(UsageDay::dayIndex(at(1641686400), *zone("UTC")), 19001);
  EXPECT_EQ(UsageDay::dayIndex(at(-1), *zone("UTC")), -1);
}

TEST(UsageDay, DayIndexFollowsDaylightSavingTime) {
  // 2026-03-29 00:30 UTC is 01:30 in Berlin (winter time) and 2026-03-28 in New York.
  const Date instant = at(1774744200);
  EXPECT_EQ(UsageDay::dayIndex(instant, *zone("Europe/Berlin")), UsageDay::daysFromCivil(2026, 3, 29));
  EXPECT_EQ(UsageDay::dayIndex(instant, *zone("America/New_York")), UsageDay::daysFromCivil(2026, 3, 28));
}

} // namespace
} // namespace torvik::usage_day_test
