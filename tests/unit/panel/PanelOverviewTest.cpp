/*
 * Feeds hand-made server groups and connectors to PanelOverview and compares the resulting counts
 * and ready-to-show texts. Most checks go through build, which takes the groups, an agent number,
 * a callback for switched-off tools, a checking flag and the connectors. The last test also calls
 * needLineFor directly, with groups and a connector number, to pin how several kinds of problem
 * are shortened into one line.
 */
#include "panel/PanelOverview.h"

#include "support/GroupBuilder.h"

#include <gtest/gtest.h>

namespace torvik::panel_overview_test {
namespace {

using test::GroupBuilder;
using HS = HealthState;
using CS = ClaudeConnector::State;

ClaudeConnector connector(const std::string& name, CS state) {
  return ClaudeConnector{name, "", state, {}};
}

// The reason decides how a degraded group counts: "Signed in by the agent" needs nobody, while
// "Timed out" and "Needs authentication" count as needing the user.
ServerGroup degraded(const std::string& name, const std::string& reason) {
  return GroupBuilder(name, HS::degraded).source("Code", HS::degraded, reason);
}

TEST(PanelOverview, CountsServersToolsAndWhatNeedsTheUser) {
  std::vector<std::string> asked;
  const std::vector<ServerGroup> groups = {
      GroupBuilder("a", HS::broken).tools({"x", "y", "z"}),
      GroupBuilder("b", HS::healthy).differ("Code").tools({"x"}),
      GroupBuilder("c", HS::off).tools({"x", "y"}),
      degraded("quiet", "Signed in by the agent"),
  };
  // The callback records whom it was asked about, which proves that the off server "c" is skipped
  // and not merely answered with 0.
  const auto overview = PanelOverview::build(groups, 1,
                                             [&asked](const ServerGroup& group) {
                                               asked.push_back(group.name);
                                               return group.name == "a" ? 2 : 0;
                                             },
                                             false, {connector("failing", CS::failing)});
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "quiet"}));
  EXPECT_EQ(overview.inUse, 3);
  // The three tools of "a" and the one of "b" make 4; the two tools of "c" stay out because it is
  // off.
  EXPECT_EQ(overview.toolsTotal, 4);
  EXPECT_EQ(overview.toolsOff, 2);
  EXPECT_EQ(overview.toolsOffServers, 1);
  // "a" is broken and "b" is set up differently; the failing connector adds nothing while servers
  // already need the user.
  EXPECT_EQ(overview.needYou, 2);
  EXPECT_TRUE(overview.hasBroken);
  EXPECT_EQ(overview.needLine, "1 broken \u00B7 1 set up differently");
  EXPECT_EQ(overview.checkingLine, std::nullopt);
  EXPECT_EQ(overview.inUseLine(), "in 1 agent");
  EXPECT_EQ(overview.toolsOffLine(), "in 1 server");
  EXPECT_EQ(overview.toolsOffSpoken(), "2 of 4");
}

TEST(PanelOverview, ConnectorsStandInOnlyWhenNoServerNeedsTheUser) {
  // An empty callback is allowed and yields no switched-off tools. Of the two connectors, the one
  // waiting for a sign-in counts and the connected one does not.
  const auto calm = PanelOverview::build({GroupBuilder("a", HS::healthy)}, 0, {}, false,
                                         {connector("x", CS::needsSignIn), connector("y", CS::connected)});
  EXPECT_EQ(calm.needYou, 1);
  EXPECT_FALSE(calm.hasBroken);
  EXPECT_EQ(calm.needLine, "1 connector");
  EXPECT_EQ(calm.inUseLine(), "across 0 agents");
  EXPECT_EQ(calm.toolsOffLine(), "all tools on");
  EXPECT_EQ(calm.toolsOffSpoken(), "0");

  const auto empty = PanelOverview::build({}, 0, {}, false, {});
  EXPECT_EQ(empty, PanelOverview{});
  // With no groups there is no "n of m" to give, so the plain text stands in.
  EXPECT_EQ(PanelOverview::build({}, 0, {}, true, {}).checkingLine, "Checking\u2026");
}

TEST(PanelOverview, CheckingProgressAndNeedLines) {
  std::vector<ServerGroup> five = {GroupBuilder("a", HS::healthy), GroupBuilder("b", HS::healthy),
                                   GroupBuilder("c", HS::healthy), GroupBuilder("d", HS::unknown),
                                   GroupBuilder("e", HS::unknown)};
  EXPECT_EQ(PanelOverview::build(five, 1, {}, true, {}).checkingLine, "Checking 3 of 5");
  // Once no state is unknown, "5 of 5" would say nothing about a new pass, so the numbers go away.
  five[3].state = five[4].state = HS::healthy;
  EXPECT_EQ(PanelOverview::build(five, 1, {}, true, {}).checkingLine, "Checking\u2026");

  EXPECT_EQ(
      PanelOverview::needLineFor({GroupBuilder("a", HS::broken), degraded("b", "Needs authentication"),
                                  degraded("c", "Timed out"), GroupBuilder("d", HS::healthy).differ("Code")},
                                 0),
      "1 broken \u00B7 3 more");
  // The rest is counted in servers, not in kinds: one timed out plus three set up differently give
  // "4 more".
  EXPECT_EQ(PanelOverview::needLineFor(
                {GroupBuilder("a", HS::broken), GroupBuilder("b", HS::broken), degraded("c", "Timed out"),
                 GroupBuilder("d", HS::healthy).differ("Code"), GroupBuilder("e", HS::healthy).differ("Code"),
                 GroupBuilder("f", HS::healthy).differ("Code")},
                0),
            "2 broken \u00B7 4 more");
  // Exactly two kinds fit the line, so both are spelled out and no "more" is needed.
  EXPECT_EQ(PanelOverview::needLineFor({degraded("a", "Not checked: no command or url in the config"),
                                        GroupBuilder("b", HS::healthy).drops(1)},
                                       0),
            "1 bad config \u00B7 1 lost in a session");
  EXPECT_EQ(PanelOverview::needLineFor({}, 2), "2 connectors");
  EXPECT_EQ(PanelOverview::needLineFor({}, 0), "");
}

} // namespace
} // namespace torvik::panel_overview_test
