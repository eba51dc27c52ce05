/*
 * Checks how the time between two moments turns into words, pairing the last second of a unit with
 * the first of the next, such as 3599 with 3600.
 */
#include "model/RelativeAge.h"

#include <gtest/gtest.h>

namespace torvik {
namespace {

// The age words every report of the status model uses.
TEST(RelativeAge, WordsTruncateToWholeUnits) {
  const Date now = *IsoDate::parse("2026-03-01T09:30:00Z");
  struct Case {
    double seconds;
    const char* words;
  };
  const Case cases[] = {
      {0, "just now"},
      {59, "just now"},
      {59.9, "just now"},
      {60, "1 min ago"},
      {3599, "59 min ago"},
      {3600, "1 h ago"},
      {86399, "23 h ago"},
      {86400, "1 day ago"},
      {172799, "1 day ago"},
      {172800, "2 days ago"},
      {-10, "just now"},
      {10 * 86400 + 5, "10 days ago"},
      {1000.0 * 86400, "1000 days ago"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    // Subtracting -10 seconds puts this moment after now, so a time in the future reads "just now"
    // too.
    const auto since =
        now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(c.seconds));
    EXPECT_EQ(RelativeAge::text(since, now), c.words);
  }
}

} // namespace
} // namespace torvik
