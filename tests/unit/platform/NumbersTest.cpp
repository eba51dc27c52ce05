/*
 * Checks the conversions between numbers and text, which must not depend on the process locale.
 * Formatting covers fixed decimals, grouped thousands and the shortest text that reads back as the
 * same number; parsing takes a whole text or gives nullopt.
 */
#include "platform/Numbers.h"

#include <clocale>
#include <gtest/gtest.h>

namespace torvik::numbers_test {
namespace {

TEST(Numbers, TextsIgnoreTheProcessLocale) {
  // A locale with a decimal comma, when the system has one; the texts must not change.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because the next setlocale call may overwrite the string behind the pointer.
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_EQ(Numbers::fixed(2.5, 1), "2.5");
  EXPECT_EQ(Numbers::fixed(10.04, 1), "10.0");
  EXPECT_EQ(Numbers::text(int64_t{1234567}), "1234567");
  EXPECT_EQ(Numbers::parseDouble("1.5"), 1.5);
  // The locale belongs to the whole process, so it is put back for later tests. The checks above
  // are EXPECTs, not ASSERTs, so a failed one still reaches this line.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(Numbers, GroupsThousandsWithCommas) {
  EXPECT_EQ(Numbers::grouped(0), "0");
  EXPECT_EQ(Numbers::grouped(999), "999");
  EXPECT_EQ(Numbers::grouped(1000), "1,000");
  EXPECT_EQ(Numbers::grouped(12345), "12,345");
  EXPECT_EQ(Numbers::grouped(-1234567), "-1,234,567");
}

TEST(Numbers, ParsesWholeTextsOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"12", 12.0},           {"-1e3", -1000.0},  {"0x10", 16.0},
      {"1.5x", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Numbers::parseDouble(c.text), c.value);
  }
  EXPECT_EQ(Numbers::parseInt("42"), 42);
  EXPECT_EQ(Numbers::parseInt("+42"), 42);
  EXPECT_EQ(Numbers::parseInt("-7"), -7);
  EXPECT_FALSE(Numbers::parseInt("+-7"));
  EXPECT_FALSE(Numbers::parseInt("4 2"));
  // Twenty nines exceed even an unsigned 64-bit integer; overflow gives nullopt, not a clamped
  // value.
  EXPECT_FALSE(Numbers::parseInt("99999999999999999999"));
  EXPECT_FALSE(Numbers::parseInt(""));
}

TEST(Numbers, ShortestRoundTrips) {
  EXPECT_EQ(Numbers::shortest(0.1), "0.1");
  EXPECT_EQ(Numbers::shortest(3.0), "3");
}

} // namespace
} // namespace torvik::numbers_test
