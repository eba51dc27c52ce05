#include "engine/PanelText.h"

#include "support/GroupBuilder.h"

#include <gtest/gtest.h>

namespace torvik::panel_text_test {
namespace {

using test::GroupBuilder;
using HS = HealthState;

ServerGroup fine(const std::string& name) {
  return GroupBuilder(name, HS::healthy).source("Code", HS::healthy);
}

ServerGroup degraded(const std::string& name, const std::vector<std::string>& reasons) {
  GroupBuilder group(name, HS::degraded);
  for (const auto& reason : reasons) {
    group.source("Code", HS::degraded, reason);
  }
  return group;
}

TEST(PanelText, SummaryWordsEveryTallyRow) {
  struct Case {
    const char* name;
    std::vector<ServerGroup> groups;
    bool firstPass;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing yet", {}, true, "Checking\u2026"},
      {"nothing found", {}, false, "No servers found"},
      {"one fine", {fine("a")}, false, "1 server \u00B7 all fine"},
      {"first pass",
       {GroupBuilder("a", HS::unknown), GroupBuilder("b", HS::unknown)},
       true,
       "Checking\u2026 \u00B7 2 servers"},
      {"one still checking",
       {fine("a"), GroupBuilder("b", HS::unknown)},
       false,
       "2 servers \u00B7 1 checking"},
      {"sign-in wins over the agent's own sign-in",
       {degraded("a", {"Needs authentication (401)", "Signed in by the agent"})},
       false,
       "1 server \u00B7 1 needs sign-in"},
      {"waiting for the file's OK",
       {GroupBuilder("a", HS::paused).source("Code", HS::paused).awaitingFile()},
       false,
       "1 server \u00B7 1 waiting for your OK"},
      {"paused by the user",
       {GroupBuilder("a", HS::paused).source("Code", HS::paused)},
       false,
       "1 server \u00B7 all fine"},
      {"every row in order",
       {GroupBuilder("b1", HS::broken), GroupBuilder("b2", HS::broken), degraded("s", {"Timed out"}),
        degraded("bad", {"Not checked: no command or url in the config"}),
        degraded("in1", {"Needs authentication"}), degraded("in2", {"Needs authentication"}),
        degraded("v", {"Uses ${X}"}),
        GroupBuilder("ok", HS::paused).source("Code", HS::paused).awaitingFile(),
        GroupBuilder("d", HS::healthy).differ("Code").drops(1), GroupBuilder("app", HS::needsApp),
        GroupBuilder("app2", HS::needsApp), GroupBuilder("off", HS::off), GroupBuilder("u", HS::unknown),
        GroupBuilder("self", HS::selfManaged)},
       false,
       "14 servers \u00B7 2 broken \u00B7 1 slow \u00B7 1 bad config \u00B7 2 need sign-in \u00B7 1 not "
       "checked "
       "\u00B7 1 waiting for your OK \u00B7 1 set up differently \u00B7 1 lost in a session \u00B7 2 need "
       "their app \u00B7 1 turned off \u00B7 1 checking"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PanelText::summary(c.groups, c.firstPass), c.expected);
  }
}

TEST(PanelText, CompactSummaryAndTwoNumbers) {
  const std::vector<ServerGroup> five = {fine("a"), fine("b"), fine("c"), GroupBuilder("d", HS::unknown),
                                         GroupBuilder("e", HS::unknown)};
  EXPECT_EQ(PanelText::compactSummary(five, true), "Checking 3 of 5");
  EXPECT_EQ(PanelText::compactSummary({fine("a")}, true), "Checking\u2026");
  EXPECT_EQ(PanelText::compactSummary({}, true), "Checking\u2026");
  EXPECT_EQ(PanelText::compactSummary({}, false), "No servers found");
  EXPECT_EQ(PanelText::compactSummary({fine("a"), fine("b")}, false), "2 servers, all fine");
  // A sign-in the agent holds counts as not checked even beside a sign-in the user owes.
  EXPECT_EQ(PanelText::compactSummary({degraded("a", {"Needs authentication", "Signed in by the agent"}),
                                       GroupBuilder("b", HS::broken), GroupBuilder("c", HS::off),
                                       GroupBuilder("d", HS::paused)},
                                      false),
            "4 servers \u00B7 1 needs you \u00B7 2 not checked \u00B7 1 off");
  EXPECT_EQ(PanelText::twoNumbers("3 agents", 1, 0, 2), "3 agents \u00B7 1 needs you \u00B7 2 off");
  EXPECT_EQ(PanelText::twoNumbers("3 agents", 2, 1, 0), "3 agents \u00B7 2 need you \u00B7 1 not checked");
  EXPECT_EQ(PanelText::twoNumbers("1 agent", 0, 0, 0), "1 agent, all fine");
}

TEST(PanelText, FooterSaysWhenTheServersWereChecked) {
  const Date now{std::chrono::hours(500000)};
  EXPECT_EQ(PanelText::footer(std::nullopt, 0, now), "Not checked yet");
  EXPECT_EQ(PanelText::footer(std::nullopt, 1, now), "Not checked yet \u00B7 1 hidden");
  EXPECT_EQ(PanelText::footer(now - std::chrono::minutes(5), 3, now), "Checked 5 min ago \u00B7 3 hidden");
  EXPECT_EQ(ServerGroup::newestCheck({fine("a"), GroupBuilder("b", HS::healthy).checked(now),
                                      GroupBuilder("c", HS::healthy).checked(now - std::chrono::hours(1))}),
            now);
  EXPECT_EQ(ServerGroup::newestCheck({fine("a")}), std::nullopt);
}

} // namespace
} // namespace torvik::panel_text_test
