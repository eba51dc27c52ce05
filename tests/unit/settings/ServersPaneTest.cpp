// The Servers tab: its order, its rows' marks and words, the summary and the empty list.
#include "settings/ServersPane.h"

#include "SettingsTestKit.h"
#include "support/GroupBuilder.h"

#include <gtest/gtest.h>

namespace torvik::servers_pane_test {
namespace {

using test::GroupBuilder;

// Reduces the groups to their names in the order given, so that a whole sorted list can be
// compared at once.
std::vector<std::string> serverPaneNames(const std::vector<ServerGroup>& groups) {
  std::vector<std::string> names;
  for (const auto& group : groups) {
    names.push_back(group.name);
  }
  return names;
}

// Digits compare as numbers and case is ignored: "Server2" comes before "server10" because 2 is
// less than 10, where a comparison by character would put the 1 of "10" first.
TEST(ServersPane, ListsNamesAsAFileManagerDoes) {
  const std::vector<ServerGroup> groups = {
      GroupBuilder("server10", HealthState::healthy), GroupBuilder("Server2", HealthState::healthy),
      GroupBuilder("server1", HealthState::healthy),  GroupBuilder("alpha", HealthState::broken),
      GroupBuilder("ALPHA", HealthState::healthy),
  };
  const auto sorted = ServersPane::sorted(groups);
  EXPECT_EQ(serverPaneNames(sorted),
            (std::vector<std::string>{"alpha", "ALPHA", "server1", "Server2", "server10"}));
  // "alpha" and "ALPHA" are equal to the sort, so the broken one, given first, must stay first. A
  // sort that is not stable could swap them.
  EXPECT_EQ(sorted[0].state, HealthState::broken) << "equal names keep the engine's order";
}

TEST(ServersPane, RowsShowTheMarkTheChoiceAndTheWords) {
  const std::vector<ServerGroup> groups = {
      GroupBuilder("github", HealthState::healthy).tools({"a", "b", "c"}),
      GroupBuilder("one-tool", HealthState::healthy).tools({"a"}),
      GroupBuilder("slack", HealthState::degraded)
          .source("Code", HealthState::degraded, std::string("Uses ${SLACK_TOKEN}, which is not set")),
      GroupBuilder("marked", HealthState::healthy).acknowledged("Cursor"),
      GroupBuilder("found", HealthState::healthy).differ("Cursor"),
  };
  // Marks are stored under normalized names, so the group "one-tool" is found as "onetool". It is
  // in both sets on purpose.
  const std::set<std::string> pinned = {"github", "onetool"};
  const std::set<std::string> hidden = {"onetool", "slack"};
  const auto rows = ServersPane::rows(groups, pinned, hidden);

  EXPECT_EQ(rows[0].toolCount, "3 tools");
  EXPECT_EQ(rows[0].visibility, ServerVisibility::pinned);
  EXPECT_FALSE(rows[0].hidden);
  EXPECT_EQ(rows[0].controlLabel, "Show github as");

  EXPECT_EQ(rows[1].toolCount, "1 tool");
  EXPECT_EQ(rows[1].visibility, ServerVisibility::pinned) << "pinned and hidden both stored: pinned wins";
  // The hidden flag follows the hidden set alone, while visibility lets pinned win. For a server
  // with both marks the two therefore differ.
  EXPECT_TRUE(rows[1].hidden);

  EXPECT_EQ(rows[2].toolCount, "") << "no tools, no count";
  // The group was built as degraded, yet its row shows needsApp: the mark comes from what the
  // source's message says, not only from the group's state.
  EXPECT_EQ(rows[2].markState, HealthState::needsApp) << "waits on a variable its agent fills in";
  EXPECT_EQ(rows[2].visibility, ServerVisibility::hidden);
  EXPECT_TRUE(rows[2].hidden);

  EXPECT_TRUE(rows[3].markedIntended);
  // Only acknowledged differences count as intended. The group built with differ alone has no such
  // mark, and its state stays healthy.
  EXPECT_FALSE(rows[4].markedIntended) << "found differences are not marked ones";
  EXPECT_EQ(rows[4].markState, HealthState::healthy);

  // Each set is counted by itself, so "onetool" adds to both numbers: pinned is github and
  // onetool, hidden is onetool and slack. The numbers of pinned and hidden servers can thus add up
  // to more than the servers listed.
  EXPECT_EQ(ServersPane::footer(groups, pinned, hidden), "5 servers \u00B7 2 pinned \u00B7 2 hidden");
  EXPECT_EQ(ServersPane::footer({}, {}, {}), "0 servers \u00B7 0 pinned \u00B7 0 hidden");
  EXPECT_EQ(ServersPane::footer({groups[0]}, {}, {}), "1 server \u00B7 0 pinned \u00B7 0 hidden");
}

TEST(ServersPane, TheEmptyListSaysWhy) {
  EXPECT_EQ(ServersPane::emptyText(false, true), "No servers yet.");
  EXPECT_EQ(ServersPane::emptyText(true, false), "Still looking for servers\u2026");
  // A search backwards from position 0 can match only at the start, so this tests the opening
  // words and leaves the rest of the text free to change.
  EXPECT_EQ(ServersPane::emptyText(true, true).rfind("No servers found. torvik read the config files", 0),
            0u);
  EXPECT_EQ(ServersPane::emptyText(true, true).find("Application Support"), std::string::npos);
}

TEST(ServersPane, AChoiceReachesTheEngineAndTheRowsFollow) {
  test::FakeSettingsEngine engine;
  engine.groupList = {GroupBuilder("github", HealthState::healthy)};
  engine.setVisibility(ServerVisibility::pinned, "github");
  // The second choice uses another spelling. Both normalize to "github", and the fake erases the
  // key from both sets before it inserts it in one, so the pinned mark is gone when the rows are
  // built.
  engine.setVisibility(ServerVisibility::hidden, "GitHub");
  auto rows = ServersPane::rows(engine.groups(), engine.pinnedNames(), engine.hiddenNames());
  EXPECT_EQ(rows[0].visibility, ServerVisibility::hidden) << "hiding unpins";
  EXPECT_EQ(ServersPane::footer(engine.groups(), engine.pinnedNames(), engine.hiddenNames()),
            "1 server \u00B7 0 pinned \u00B7 1 hidden");
}

} // namespace
} // namespace torvik::servers_pane_test
