/*
 * Checks how tool, server and call counts become the short words, the help text, the tip and the
 * call line of a row. One table drives the test: counts() builds each input, and the loop compares
 * all four texts for it, so a case also shows how the texts relate.
 */
#include "panel/RowCounts.h"

#include <gtest/gtest.h>

namespace torvik::row_counts_test {
namespace {

using Unit = RowCounts::Unit;

// Sets every field, so no case leans on a default. An empty `calls` means there is no count, while
// 0 is a count and is worded.
RowCounts counts(int tools,
                 int hidden,
                 std::optional<int64_t> calls,
                 std::optional<std::string> reason,
                 UsageWindow window,
                 Unit unit) {
  RowCounts made;
  made.tools = tools;
  made.hidden = hidden;
  made.calls = calls;
  made.noCallsReason = std::move(reason);
  made.window = window;
  made.unit = unit;
  return made;
}

TEST(RowCounts, WordsHelpTipAndCallLine) {
  struct Case {
    const char* name;
    RowCounts counts;
    // Empty when there are no tools, even if some are said to be hidden.
    std::optional<std::string> words;
    std::string help;
    std::string tip; ///< never what the words say already
    std::optional<std::string> callsLine;
  };
  // Hidden is capped at the number of tools: 12 tools with 30 hidden gives "0/12", not -18. The
  // tip drops a start that repeats the words, so "13 tools, Cursor keeps no history" leaves only
  // the reason. Digits are grouped only in the call line.
  const Case cases[] = {
      {"nothing counted", counts(0, 0, std::nullopt, std::nullopt, UsageWindow::off, Unit::tools),
       std::nullopt, "", "", std::nullopt},
      {"no tools, calls and a reason",
       counts(0, 3, 4, "Cursor keeps no history", UsageWindow::thirtyDays, Unit::tools), std::nullopt,
       "4 calls in 30 days, Cursor keeps no history", "4 calls in 30 days, Cursor keeps no history",
       "4 calls in 30 days"},
      {"one tool", counts(1, 0, std::nullopt, std::nullopt, UsageWindow::off, Unit::tools), "1 tool",
       "1 tool", "", std::nullopt},
      {"thirteen tools and a reason",
       counts(13, 0, std::nullopt, "Cursor keeps no history", UsageWindow::off, Unit::tools), "13 tools",
       "13 tools, Cursor keeps no history", "Cursor keeps no history", std::nullopt},
      {"more hidden than there are tools",
       counts(12, 30, std::nullopt, std::nullopt, UsageWindow::off, Unit::tools), "0/12 tools",
       "0 of 12 tools on, 12 hidden", "0 of 12 tools on, 12 hidden", std::nullopt},
      {"one call in seven days", counts(5, 2, 1, std::nullopt, UsageWindow::sevenDays, Unit::tools),
       "3/5 tools", "3 of 5 tools on, 2 hidden, 1 call in 7 days",
       "3 of 5 tools on, 2 hidden, 1 call in 7 days", "1 call in 7 days"},
      {"grouped only in the call line", counts(3, 0, 12345, std::nullopt, UsageWindow::allTime, Unit::tools),
       "3 tools", "3 tools, 12345 calls all time", "12345 calls all time", "12,345 calls all time"},
      {"servers of an agent", counts(1, 0, std::nullopt, std::nullopt, UsageWindow::off, Unit::servers),
       "1 server", "1 server, all on", "1 server, all on", std::nullopt},
      {"servers turned off", counts(4, 1, 0, std::nullopt, UsageWindow::off, Unit::servers), "3/4 servers",
       "3 of 4 servers on, 1 turned off, 0 calls all time",
       "3 of 4 servers on, 1 turned off, 0 calls all time", "0 calls all time"},
  };
  for (const Case& c : cases) {
    // Names the failing row, since all rows share these four checks.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.counts.words(), c.words);
    EXPECT_EQ(c.counts.help(), c.help);
    EXPECT_EQ(c.counts.tip(), c.tip);
    EXPECT_EQ(c.counts.callsLine(), c.callsLine);
  }
}

} // namespace
} // namespace torvik::row_counts_test
