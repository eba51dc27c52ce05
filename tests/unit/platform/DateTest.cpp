#include "platform/Date.h"

#include <gtest/gtest.h>

namespace torvik::date_test {
namespace {

Date at(int64_t seconds) {
  return Date{std::chrono::seconds(seconds)};
}

TEST(IsoDate, FormatsUTCWithWholeSeconds) {
  EXPECT_EQ(IsoDate::format(at(0)), "1970-01-01T00:00:00Z");
  EXPECT_EQ(IsoDate::format(at(1772357400) + std::chrono::milliseconds(999)), "2026-03-01T09:30:00Z");
}

TEST(IsoDate, ParsesZuluAndOffsetZones) {
  struct Case {
    const char* text;
    std::optional<int64_t> seconds;
  };
  const Case cases[] = {
      {"2026-03-01T09:30:00Z", 1772357400},
      {"2026-03-01T10:30:00+01:00", 1772357400},
      {"2026-03-01T04:00:00-05:30", 1772357400},
      {"2026-03-01T09:30:00", std::nullopt},
      {"2026-03-01 09:30:00Z", std::nullopt},
      {"2026-02-30T09:30:00Z", std::nullopt},
      {"2026-03-01T09:30:00.5Z", std::nullopt},
      {"2026-03-01T09:30:00Zjunk", std::nullopt},
      {"", std::nullopt},
      {"4052-03-01T09:29:00Z", std::nullopt},
      {"1600-03-01T09:29:00Z", std::nullopt},
      {"2200-01-01T00:00:00Z", 7258118400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = IsoDate::parse(c.text);
    ASSERT_EQ(parsed.has_value(), c.seconds.has_value());
    if (parsed) {
      EXPECT_EQ(*parsed, at(*c.seconds));
    }
  }
  const auto fraction = IsoDate::parse("2026-03-01T09:30:00.25Z", true);
  ASSERT_TRUE(fraction);
  EXPECT_EQ(*fraction, at(1772357400) + std::chrono::milliseconds(250));
}

TEST(IsoDate, SecondsSince1970RoundTripAndStayInRange) {
  EXPECT_EQ(secondsSince1970(at(1772357400)), 1772357400.0);
  EXPECT_EQ(dateFromSecondsSince1970(1772357400.0), at(1772357400));
  EXPECT_EQ(dateFromSecondsSince1970(1e300), dateFromSecondsSince1970(9.0e9));
}

} // namespace
} // namespace torvik::date_test
