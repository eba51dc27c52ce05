// The counts of hidden tools that server rows, agent rows and the widgets show.
#include "engine/HiddenTools.h"

#include <gtest/gtest.h>

namespace torvik::hidden_tools_test {
namespace {

// Builds a group with one source per config ID and tools that carry just a name. The vectors are
// taken by value so that their strings can be moved out.
ServerGroup server(std::string name,
                   std::vector<std::string> configIDs,
                   std::vector<std::string> tools,
                   HealthState state = HealthState::healthy) {
  ServerGroup group;
  group.name = std::move(name);
  group.state = state;
  for (std::string& id : configIDs) {
    GroupSource source;
    source.configID = std::move(id);
    group.sources.push_back(std::move(source));
  }
  for (std::string& tool : tools) {
    group.tools.push_back({std::move(tool), ""});
  }
  return group;
}

const std::vector<ServerGroup> kGroups = {
    server("GitHub", {"claude", "codex"}, {"search", "create_issue", "delete_repo"}),
    server("notes", {"cursor"}, {"read"}),
};

// An entry has a say when it is among the chosen ids and has a list in the map; an entry without a
// list is passed over. The tool counts if the remaining lists agree on hiding it.
TEST(HiddenToolsCount, CountsAToolOnlyWhereEveryEntryWithAListHidesIt) {
  struct Case {
    const char* name;
    HiddenTools::ByConfig hidden;
    // Without a value the group's entries are all considered, as in a server row; a set narrows
    // them to one agent's.
    std::optional<std::set<std::string>> ids;
    int expected;
  };
  // An empty list is not the same as none: with {} for codex, "search" is still offered there and
  // the count is 0, but with codex absent from the map claude decides alone and both its tools
  // count.
  const Case cases[] = {
      {"hidden in one entry, offered by the other", {{"claude", {"search"}}, {"codex", {}}}, std::nullopt, 0},
      {"the agent row of the entry that hides it", {{"claude", {"search"}}, {"codex", {}}}, {{"claude"}}, 1},
      {"the other entry keeps no list", {{"claude", {"search", "delete_repo"}}}, std::nullopt, 2},
      {"hidden in both", {{"claude", {"search", "x"}}, {"codex", {"search"}}}, std::nullopt, 1},
      {"a hidden name the server does not report", {{"claude", {"gone"}}}, std::nullopt, 0},
      {"no entry keeps a list", {{"other", {"search"}}}, std::nullopt, 0},
      {"ids that have no list", {{"claude", {"search"}}}, {{"codex"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "git-hub" has to find "GitHub", so the lookup compares normalized names.
    EXPECT_EQ(HiddenTools::count(kGroups, c.hidden, "git-hub", c.ids), c.expected);
  }
  EXPECT_EQ(HiddenTools::count(kGroups, {{"claude", {"search"}}}, "missing", std::nullopt), 0);
}

TEST(HiddenToolsNames, AreTheToolsOfTheGroupOfTheSameNormalizedName) {
  EXPECT_EQ(HiddenTools::toolNames(kGroups, "GITHUB"),
            (std::vector<std::string>{"search", "create_issue", "delete_repo"}));
  EXPECT_TRUE(HiddenTools::toolNames(kGroups, "missing").empty());
}

TEST(HiddenToolsInUse, AddsUpTheVisibleServersThatAreOn) {
  const std::vector<ServerGroup> groups = {
      server("a", {"a1"}, {"x", "y"}),
      server("hidden", {"h1"}, {"x"}),
      server("broken", {"b1"}, {"x"}, HealthState::broken),
      server("off", {"o1"}, {"x"}, HealthState::off),
  };
  const HiddenTools::ByConfig hidden = {{"a1", {"x", "y"}}, {"h1", {"x"}}, {"b1", {"x"}}, {"o1", {"x"}}};
  // Two from "a", one from "hidden" and one from "broken" make 4; the server that is off adds
  // nothing.
  EXPECT_EQ(HiddenTools::inUse(groups, hidden, {}), 4);
  // A hidden server leaves the total, a broken one is never hidden.
  EXPECT_EQ(HiddenTools::inUse(groups, hidden, {"hidden", "broken"}), 3);
}

} // namespace
} // namespace torvik::hidden_tools_test
