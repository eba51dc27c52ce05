/*
 * Checks the questions asked of the stored counts: one agent's calls to a server, the calls by
 * every agent, and per-tool totals with the last day of use. The tests that need counts load a
 * file whose days are written relative to a fixed "now", so window edges fall on known days. The
 * answers separate zero calls from no answer, the latter being an empty optional. The last two
 * tests cover window arithmetic and the short number text without a store.
 */
#include "UsageStoreFixture.h"
#include "model/UsageDay.h"
#include "platform/Numbers.h"
#include "usage/UsageCounts.h"
#include "usage/UsageStore.h"
#include "usage/UsageText.h"

#include <gtest/gtest.h>

namespace torvik::usage_queries_test {
namespace {

// "Now" is 2025-06-30 12:00 UTC; the store's zone is UTC.
const Date kNow = test::isoDate("2025-06-30T12:00:00Z");
const int64_t kToday = UsageDay::daysFromCivil(2025, 6, 30);

// Writes a JSON object of day numbers, given as offsets from today. A text longer than the opening
// brace already holds an entry and so needs a comma first: {{0, 1}, {-6, 2}} gives
// {"20269":1,"20263":2}.
std::string days(std::initializer_list<std::pair<int64_t, int64_t>> entries) {
  std::string text = "{";
  for (const auto& [offset, count] : entries) {
    text += (text.size() > 1 ? "," : "") + std::string("\"") + Numbers::text(kToday + offset) +
            "\":" + Numbers::text(count);
  }
  return text + "}";
}

class UsageQueriesTest : public test::UsageStoreFixture {
protected:
  /// A store loaded with counts relative to today; readers "Code" and "Hermes".
  UsageStore& loaded() {
    // The bucket counts are distinct powers of two, so a sum shows exactly which days and agents
    // went into it; 35, for example, can only be 1 + 2 + 32.
    test::writeText(usageFile(), R"({"version":4,"cursors":{},"buckets":[)"
                                 R"({"agent":"Code","server":"github","days":)" +
                                     days({{0, 1}, {-6, 2}, {-7, 4}, {-29, 8}, {-30, 16}, {3, 32}}) +
                                     "},"
                                     R"({"agent":"Cursor","server":"github","days":)" +
                                     days({{0, 64}}) +
                                     "},"
                                     R"({"agent":"Hermes · work","server":"github","days":)" +
                                     days({{-1, 128}}) +
                                     "},"
                                     R"({"agent":"Code","server":"linear","days":)" +
                                     days({{0, 256}}) +
                                     "}],"
                                     R"("tools":[)"
                                     R"({"agent":"Code","server":"github","tool":"createissue","days":)" +
                                     days({{0, 1}, {-3, 2}}) +
                                     "},"
                                     R"({"agent":"Cursor","server":"github","tool":"createissue","days":)" +
                                     days({{-1, 4}, {-50, 0}}) +
                                     "},"
                                     R"({"agent":"Code","server":"github","tool":"old","days":)" +
                                     days({{-40, 1}}) +
                                     "},"
                                     R"({"agent":"Code","server":"linear","tool":"list","days":)" +
                                     days({{0, 1}}) + "}]}");
    auto& usage = makeStore();
    usage.load();
    return usage;
  }
};

TEST_F(UsageQueriesTest, CountsOneAgentsCallsToOneServerInTheWindow) {
  auto& usage = loaded();
  struct Case {
    const char* name;
    std::string agent;
    std::string server;
    UsageWindow window;
    std::optional<std::string_view> recordedAs;
    std::optional<int64_t> count;
  };
  // Server names match whatever their case and separators, so "GitHub" and "git_hub" both find
  // "github". Whether there is an answer at all depends on the agent having a reader; the recorded
  // label, when given, then picks whose counts are summed.
  const Case cases[] = {
      {"seven days: today - 6 counts, today - 7 does not; later days count", "Code", "GitHub",
       UsageWindow::sevenDays, std::nullopt, 1 + 2 + 32},
      {"thirty days: today - 29 counts, today - 30 does not", "Code", "git_hub", UsageWindow::thirtyDays,
       std::nullopt, 1 + 2 + 4 + 8 + 32},
      {"all time", "Code", "github", UsageWindow::allTime, std::nullopt, 63},
      {"a reader without calls to the server", "Code", "slack", UsageWindow::allTime, std::nullopt, 0},
      {"an agent without a reader, although it has counts", "Cursor", "github", UsageWindow::allTime,
       std::nullopt, std::nullopt},
      {"a profile's calls through the reader's agent", "Hermes", "github", UsageWindow::sevenDays,
       std::string_view("Hermes · work"), 128},
      {"the reader's own label holds none of them", "Hermes", "github", UsageWindow::sevenDays, std::nullopt,
       0},
      {"the look-up uses only the recorded label", "Hermes", "github", UsageWindow::sevenDays,
       std::string_view("Code"), 35},
      {"the reader test uses the agent, not the label", "Cursor", "github", UsageWindow::sevenDays,
       std::string_view("Code"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(usage.count(c.agent, c.server, c.window, c.recordedAs, kNow), c.count);
  }
}

TEST_F(UsageQueriesTest, CountsAServersCallsByEveryAgent) {
  auto& usage = loaded();
  // One listed agent with a reader is enough for an answer, which then covers all agents: Code 1 +
  // 2 + 32, Cursor 64 and the Hermes profile 128, together 227.
  EXPECT_EQ(usage.count("github", {"Code", "Windsurf"}, UsageWindow::sevenDays, kNow), 1 + 2 + 32 + 64 + 128)
      << "agents not listed count too";
  EXPECT_EQ(usage.count("github", {"Windsurf", "Cursor"}, UsageWindow::sevenDays, kNow), std::nullopt)
      << "no listed agent has a reader";
  EXPECT_EQ(usage.count("github", {"Code"}, UsageWindow::off, kNow), std::nullopt);
  EXPECT_EQ(usage.count("linear", {"Code"}, UsageWindow::allTime, kNow), 256);
}

TEST_F(UsageQueriesTest, ReportsEachToolsCallsAndLastDay) {
  auto& usage = loaded();
  const auto tools = usage.toolUsage("GitHub", UsageWindow::thirtyDays, kNow);
  ASSERT_TRUE(tools);
  // Code's 1 + 2 and Cursor's 4 merge into one total of 7. "old" has no call within thirty days
  // but still appears with zero, so its last day, 40 days back, can be told.
  EXPECT_EQ(*tools, (std::map<std::string, ToolUsage>{
                        {"createissue", ToolUsage{1 + 2 + 4, kToday}},
                        {"old", ToolUsage{0, kToday - 40}},
                    }));
  EXPECT_EQ(usage.toolUsage("github", UsageWindow::off, kNow), std::nullopt);
  EXPECT_EQ(usage.toolUsage("nothing", UsageWindow::allTime, kNow), (std::map<std::string, ToolUsage>{}));
}

// Nothing was loaded or refreshed, so even an agent with a reader gets no answer instead of a
// misleading zero. Agent names are matched by exact case, unlike server names.
TEST_F(UsageQueriesTest, AnswersNothingBeforeThereAreCounts) {
  auto& usage = makeStore();
  EXPECT_TRUE(usage.hasReader("Code"));
  EXPECT_FALSE(usage.hasReader("code"));
  EXPECT_EQ(usage.count("Code", "github", UsageWindow::allTime, std::nullopt, kNow), std::nullopt);
  EXPECT_EQ(usage.count("github", {"Code"}, UsageWindow::allTime, kNow), std::nullopt);
  EXPECT_EQ(usage.toolUsage("github", UsageWindow::allTime, kNow), std::nullopt);
}

TEST(UsageCounts, WindowsHaveNoUpperBound) {
  EXPECT_TRUE(UsageCounts::inWindow(100 + 400, UsageWindow::sevenDays, 100));
  EXPECT_FALSE(UsageCounts::inWindow(100, UsageWindow::off, 100));
  // INT64_MAX + 5 would overflow a signed sum, which is undefined in C++, so the sum has to stop
  // at the maximum.
  EXPECT_EQ(UsageCounts::sum({{1, INT64_MAX}, {100, 5}}, UsageWindow::allTime, 100), INT64_MAX)
      << "a damaged count saturates instead of wrapping";
}

TEST(UsageText, WritesCountsCompactly) {
  struct Case {
    int64_t count;
    const char* text;
  };
  // The unit is chosen before rounding: 999'999 is below a million, so it is 999.999k, which
  // rounds to 1000k and not to 1M. A zero decimal is left out, hence 1049 becomes 1.0 and prints
  // as 1k, while 1050 is a half and rounds up to 1.1k.
  const Case cases[] = {
      {0, "0"},       {999, "999"},       {1000, "1k"},      {1049, "1k"},        {1050, "1.1k"},
      {1500, "1.5k"}, {999'999, "1000k"}, {1'000'000, "1M"}, {2'340'000, "2.3M"}, {12'345'678, "12.3M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(UsageText::compact(c.count), c.text);
  }
  EXPECT_EQ(UsageText::scaled(1500, 1000, "k"), "1.5k");
  EXPECT_EQ(UsageText::scaled(-1050, 1000, "k"), "-1.1k") << "halves round away from zero";
}

} // namespace
} // namespace torvik::usage_queries_test
