/*
 * Checks the grouping and wording that CardText gives a tool list. The grouping tests send one
 * shared list through toolSections with different usage and hidden maps and compare the row names
 * in order. The date tests run in a fixture that swaps ICU's default locale and puts it back
 * afterwards. They pass in a fixed moment and time zone, so the results do not depend on the clock
 * or the machine.
 */
#include "WordingFixtures.h"
#include "model/CardText.h"
#include "model/UsageDay.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <unicode/locid.h>

namespace torvik::card_text_tools_test {
namespace {

using test::at;

std::vector<std::string> names(const std::vector<CardText::ToolRow>& rows) {
  std::vector<std::string> result;
  for (const auto& row : rows) {
    result.push_back(row.tool.name);
  }
  return result;
}

// The names mix case, underscore and hyphen and are not in alphabetical order, so name matching
// and sorting both have something to prove.
const std::vector<MCPToolInfo> kTools = {
    {"read_file", ""}, {"Write-File", ""}, {"search", ""}, {"delete", ""}};

TEST(CardTextTools, WithoutUsageEveryVisibleToolIsUsedInTheGivenOrder) {
  const auto sections = CardText::toolSections(kTools, std::nullopt, {}, {});
  EXPECT_EQ(names(sections.usedRows),
            (std::vector<std::string>{"read_file", "Write-File", "search", "delete"}));
  EXPECT_TRUE(sections.unusedRows.empty());
  EXPECT_TRUE(sections.hiddenRows.empty());
  for (const auto& row : sections.usedRows) {
    // Without a usage map the count is unknown, which stays distinct from a known count of 0.
    EXPECT_EQ(row.calls, std::nullopt);
    EXPECT_EQ(row.lastDay, std::nullopt);
  }
}

TEST(CardTextTools, UsageSortsUsedToolsAndSeparatesUnusedOnes) {
  // The keys are lower case without separators, yet "readfile" has to find read_file. Search leads
  // with 9 calls. In the tie at 5 the later day does not win: read_file (day 99) comes before
  // Write-File (day 100). A tool with 0 calls is unused even if it has a last day.
  const std::map<std::string, ToolUsage> usage = {
      {"writefile", {5, 100}}, {"search", {9, 101}}, {"readfile", {5, 99}}, {"delete", {0, 40}}};
  const auto sections = CardText::toolSections(kTools, usage, {}, {});
  EXPECT_EQ(names(sections.usedRows), (std::vector<std::string>{"search", "read_file", "Write-File"}));
  EXPECT_EQ(sections.usedRows[1].calls, 5);
  EXPECT_EQ(sections.usedRows[1].lastDay, 99);
  ASSERT_EQ(names(sections.unusedRows), (std::vector<std::string>{"delete"}));
  EXPECT_EQ(sections.unusedRows[0].lastDay, 40);

  // When a usage map exists but lacks the tool, the count is 0 and only the day is unknown.
  const auto missing = CardText::toolSections({{"other", ""}}, usage, {}, {});
  ASSERT_EQ(missing.unusedRows.size(), 1u);
  EXPECT_EQ(missing.unusedRows[0].calls, 0);
  EXPECT_EQ(missing.unusedRows[0].lastDay, std::nullopt);
}

TEST(CardTextTools, HiddenToolsGoApartOnlyWhenHiddenEverywhere) {
  // search is in each of the four sets, so it moves to the hidden rows. delete is missing from
  // scan:x and reg:code2, so it stays among the used ones.
  const std::map<std::string, std::set<std::string>> hidden = {{"reg:zed", {"search", "delete"}},
                                                               {"reg:code", {"delete", "search"}},
                                                               {"scan:x", {"search"}},
                                                               {"reg:code2", {"search"}}};
  const std::map<std::string, std::string> labels = {
      {"reg:zed", "Zed"}, {"reg:code", "Code (app)"}, {"reg:code2", "Code (app)"}};
  const auto sections = CardText::toolSections(kTools, std::nullopt, hidden, labels);
  ASSERT_EQ(names(sections.hiddenRows), (std::vector<std::string>{"search"}));
  EXPECT_TRUE(sections.hiddenRows[0].hiddenEverywhere);
  EXPECT_TRUE(sections.hiddenRows[0].hiddenIn.empty());
  ASSERT_EQ(names(sections.usedRows), (std::vector<std::string>{"read_file", "Write-File", "delete"}));
  EXPECT_FALSE(sections.usedRows[2].hiddenEverywhere);
  EXPECT_EQ(sections.usedRows[2].hiddenIn, (std::vector<std::string>{"Claude Code (app)", "Zed"}));
  EXPECT_TRUE(sections.usedRows[0].hiddenIn.empty());
}

TEST(CardTextTools, Titles) {
  EXPECT_EQ(CardText::toolsTitle(0, 2), "Tools \u00B7 0");
  // A hidden count above the total is held at 0 on, and one of 0 or less drops the fraction.
  EXPECT_EQ(CardText::toolsTitle(12, 20), "Tools \u00B7 0/12 on");
  EXPECT_EQ(CardText::toolsTitle(12, 3), "Tools \u00B7 9/12 on");
  EXPECT_EQ(CardText::toolsTitle(12, 0), "Tools \u00B7 12");
  EXPECT_EQ(CardText::toolsTitle(12, -1), "Tools \u00B7 12");

  EXPECT_EQ(CardText::unusedTitle(UsageWindow::sevenDays), "Not used in 7 days");
  EXPECT_EQ(CardText::unusedTitle(UsageWindow::thirtyDays), "Not used in 30 days");
  EXPECT_EQ(CardText::unusedTitle(UsageWindow::off), "Never used");
  EXPECT_EQ(CardText::unusedTitle(UsageWindow::allTime), "Never used");

  EXPECT_EQ(CardText::callsWindowTitle(UsageWindow::off), std::nullopt);
  EXPECT_EQ(CardText::callsWindowTitle(UsageWindow::sevenDays), "calls in 7 days");
  EXPECT_EQ(CardText::callsWindowTitle(UsageWindow::thirtyDays), "calls in 30 days");
  EXPECT_EQ(CardText::callsWindowTitle(UsageWindow::allTime), "calls, all time");

  EXPECT_EQ(CardText::showMoreHelp(1), "Show 1 more tool");
  EXPECT_EQ(CardText::showMoreHelp(3), "Show 3 more tools");
}

class CardTextLastUsed : public ::testing::Test {
protected:
  // Dates are written in English whatever the process's own locale says.
  void SetUp() override {
    // The ICU default locale belongs to the whole process, so without this copy later tests would
    // inherit German.
    m_saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(m_saved, status);
  }

  // ICU passes ownership of the new zone to the caller. An unknown id yields a zone with GMT
  // rules, not null, so a typo would not fail here.
  static std::unique_ptr<icu::TimeZone> zone(const char* id) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString(id, -1, US_INV)));
  }

  icu::Locale m_saved;
};

TEST_F(CardTextLastUsed, SaysDaysAgoThenTheDate) {
  const Date now = at(1773576000); // 2026-03-15 12:00 UTC
  const auto utc = zone("UTC");
  const int64_t today = UsageDay::dayIndex(now, *utc);
  struct Case {
    std::optional<int64_t> lastDay;
    std::optional<std::string> text;
  };
  // Up to 6 days back the text is relative, from 7 on it is a date. The year appears once it
  // differs: 73 days before Mar 15 is Jan 1, 74 is Dec 31, 2025. A future day reads as today, and
  // the last two values are too far back for any date.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {today + 3, "today"},
      {today, "today"},
      {today - 1, "yesterday"},
      {today - 2, "2 days ago"},
      {today - 6, "6 days ago"},
      {today - 7, "Mar 8"},
      {today - 73, "Jan 1"},
      {today - 74, "Dec 31, 2025"},
      {today - 800, "Jan 5, 2024"},
      {std::numeric_limits<int64_t>::min(), std::nullopt},
      {-4'000'000'000, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastDay.value_or(-1));
    EXPECT_EQ(CardText::lastUsed(c.lastDay, now, *utc), c.text);
  }
}

TEST_F(CardTextLastUsed, CountsDaysInTheGivenZone) {
  // 2026-03-15 23:30 UTC is already Mar 16 in Tokyo.
  const Date now = at(1773576000 + 11 * 3600 + 1800);
  const int64_t utcToday = UsageDay::daysFromCivil(2026, 3, 15);
  EXPECT_EQ(CardText::lastUsed(utcToday, now, *zone("UTC")), "today");
  EXPECT_EQ(CardText::lastUsed(utcToday, now, *zone("Asia/Tokyo")), "yesterday");
  // Mar 9 is 7 days before Tokyo's Mar 16, but only 6 before New York's date, where it is still
  // the evening of Mar 15.
  EXPECT_EQ(CardText::lastUsed(utcToday - 6, now, *zone("Asia/Tokyo")), "Mar 9");
  EXPECT_EQ(CardText::lastUsed(utcToday - 6, now, *zone("America/New_York")), "6 days ago");
}

} // namespace
} // namespace torvik::card_text_tools_test
