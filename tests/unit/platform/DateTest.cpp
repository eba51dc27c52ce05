/*
 * Checks how dates are written as ISO text, read back from it, and converted to and from seconds
 * since 1970 held in a double. The conversions from a double get the most attention, because a
 * double may be out of range, not a number, or slightly off the decimal value that was written.
 */
#include "platform/Date.h"

#include <cmath>
#include <gtest/gtest.h>

namespace torvik::date_test {
namespace {

Date at(int64_t seconds) {
  return Date{std::chrono::seconds(seconds)};
}

TEST(IsoDate, FormatsUTCWithWholeSeconds) {
  EXPECT_EQ(IsoDate::format(at(0)), "1970-01-01T00:00:00Z");
  // The fraction is cut off, not rounded: 999 milliseconds do not push the time to the next
  // second.
  EXPECT_EQ(IsoDate::format(at(1772357400) + std::chrono::milliseconds(999)), "2026-03-01T09:30:00Z");
}

TEST(IsoDate, ParsesZuluAndOffsetZones) {
  struct Case {
    const char* text;
    std::optional<int64_t> seconds;
  };
  // The first three texts name one instant: 10:30 at +01:00 and 04:00 at -05:30 are both 09:30
  // UTC. The years 1600 and 4052 are refused, while 2200 is still accepted.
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
  // Fractions of a second are accepted only when the second argument asks for them; the table
  // above refuses one without it.
  const auto fraction = IsoDate::parse("2026-03-01T09:30:00.25Z", true);
  ASSERT_TRUE(fraction);
  EXPECT_EQ(*fraction, at(1772357400) + std::chrono::milliseconds(250));
}

TEST(IsoDate, SecondsSince1970RoundTripAndStayInRange) {
  EXPECT_EQ(secondsSince1970(at(1772357400)), 1772357400.0);
  EXPECT_EQ(dateFromSecondsSince1970(1772357400.0), at(1772357400));
  // Values out of range are held at nine thousand million seconds either side of 1970. A value
  // that is not a number becomes the default date.
  EXPECT_EQ(dateFromSecondsSince1970(1e300), at(9'000'000'000));
  EXPECT_EQ(dateFromSecondsSince1970(-1e300), at(-9'000'000'000));
  EXPECT_EQ(dateFromSecondsSince1970(std::nan("")), Date{});
  EXPECT_EQ(dateFromSecondsSince1970(1e-300), Date{});
}

TEST(IsoDate, SecondsSince1970BecomeTheTimeThatWasWritten) {
  using std::chrono::milliseconds;
  using std::chrono::nanoseconds;
  // The double nearest to a time with a millisecond fraction often lies just below it: every
  // fraction must still land in its own millisecond.
  for (int64_t millis = 0; millis < 1000; ++millis) {
    const Date date = dateFromSecondsSince1970(1748768400.0 + static_cast<double>(millis) / 1000);
    // Rounding down makes a date that falls even slightly short show up as the millisecond before.
    ASSERT_EQ(std::chrono::floor<milliseconds>(date), at(1748768400) + milliseconds(millis)) << millis;
  }
  struct Case {
    double seconds;
    Date date;
  };
  // The double nearest to the first value lies about 1.3 nanoseconds above it, so the expected
  // date is met only if the conversion rounds more coarsely than to single nanoseconds.
  const Case cases[] = {
      {1748768400.123456, at(1748768400) + nanoseconds(123'456'000)},
      {0.5, at(0) + milliseconds(500)},
      {-1.25, at(-1) - milliseconds(250)},
      {1.0000000004, at(1)}, // below the nanosecond
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(dateFromSecondsSince1970(c.seconds), c.date);
  }
}

} // namespace
} // namespace torvik::date_test
