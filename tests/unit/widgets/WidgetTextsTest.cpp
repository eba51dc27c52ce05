/*
 * Checks the wording of the widgets' short texts from hand-filled snapshots: counts, headlines and
 * the time of the last check. The functions take all they need as arguments, including staleness,
 * the current moment and the time zone, so each row stands alone.
 */
#include "widgets/core/WidgetTexts.h"

#include "WidgetTestKit.h"

#include <gtest/gtest.h>

namespace torvik::widget_texts_test {
namespace {

using namespace torvik::test;
using namespace std::chrono_literals;

TEST(WidgetTexts, InUseLine) {
  struct Case {
    int64_t total;
    std::optional<int64_t> inUse, toolsOff;
    const char* text;
  };
  // Without an in-use count the line falls back to the total and leaves out the tools, even when
  // five are off. Zero or negative tools off add nothing.
  const std::vector<Case> cases = {
      {48, std::nullopt, std::nullopt, "48 servers"},
      {1, std::nullopt, 5, "1 server"},
      {0, std::nullopt, std::nullopt, "0 servers"},
      {48, 46, std::nullopt, "46 in use"},
      {48, 0, 0, "0 in use"},
      {48, 46, -3, "46 in use"},
      {48, 46, 12, "46 in use \u00B7 12 tools off"},
      {48, 46, 1, "46 in use \u00B7 1 tool off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TorvikWidgetSnapshot s;
    s.totalServers = c.total;
    s.inUse = c.inUse;
    s.toolsOff = c.toolsOff;
    EXPECT_EQ(WidgetTexts::inUseLine(s), c.text);
  }
}

TEST(WidgetTexts, CountWords) {
  struct Case {
    int64_t servers;
    std::optional<int64_t> off;
    const char* text;
  };
  // The off count is held between 0 and the server count before it is subtracted: 12 with 3 off
  // gives 9/12, and 3 with 5 off gives 0/3. Subtracting the int64 minimum unclamped would
  // overflow.
  const std::vector<Case> cases = {
      {14, std::nullopt, "14"},
      {12, 3, "9/12"},
      {12, 0, "12"},
      {3, 5, "0/3"},
      {0, 2, "0"},
      {4, -1, "4"},
      {5, std::numeric_limits<int64_t>::min(), "5"},
      {5, std::numeric_limits<int64_t>::max(), "0/5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TorvikWidgetSnapshot::Agent agent;
    agent.serverCount = c.servers;
    agent.offCount = c.off;
    EXPECT_EQ(WidgetTexts::countWords(agent), c.text);
  }
}

TEST(WidgetTexts, HeadlinesLookOnlyAtTheFirstCheckAndTheProblems) {
  struct Case {
    bool firstCheckDone;
    bool checking;
    int64_t problems;
    const char* counted;
    const char* brief;
  };
  // An unfinished first check outranks a known problem, while a check in progress later on changes
  // no words.
  const std::vector<Case> cases = {
      {false, false, 1, "Checking\u2026", "Checking\u2026"},
      {true, false, 0, "All fine", "All fine"},
      {true, false, 1, "1 needs you", "needs you"},
      {true, true, 3, "3 need you", "need you"},
      {true, true, 0, "All fine", "All fine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counted);
    TorvikWidgetSnapshot s;
    s.firstCheckDone = c.firstCheckDone;
    s.checking = c.checking;
    s.problemCount = c.problems;
    EXPECT_EQ(WidgetTexts::countedHeadline(s), c.counted);
    EXPECT_EQ(WidgetTexts::shortHeadline(s), c.brief);
  }
}

TEST(WidgetTexts, CheckedAtSaysTheAgeWhileFreshAndTheClockTimeOnceStale) {
  const auto zone = widgetTestZone();
  const Date generated = dateFromSecondsSince1970(1'780'000'000); // 2026-05-28 20:26:40 UTC
  EXPECT_EQ(WidgetTexts::checkedAt(generated, false, generated + 20s, *zone), "checked just now");
  // Ages round down to whole minutes: 185 s is 3 min and 5 s.
  EXPECT_EQ(WidgetTexts::checkedAt(generated, false, generated + 185s, *zone), "checked 3 min ago");
  // The caller passes the stale flag; it is not worked out from the dates here. The clock time
  // drops the 40 seconds.
  EXPECT_EQ(WidgetTexts::checkedAt(generated, true, generated + 3h, *zone), "Not updated since 20:26");
}

} // namespace
} // namespace torvik::widget_texts_test
