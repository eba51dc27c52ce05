// The Agents tab: one row per agent with its config files and servers, and the names typed
// for agents managed online.
#include "settings/AgentsPane.h"

#include "engine/AgentSections.h"
#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "support/GroupBuilder.h"
#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::agents_pane_test {
namespace {

using test::GroupBuilder;

// Makes a healthy group with one source for each pair of agent name and config path. The builder
// is given only the agent and its health, so the paths are filled in on the finished group.
ServerGroup agentsPaneGroup(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& sources) {
  GroupBuilder builder(name, HealthState::healthy);
  for (const auto& [agent, path] : sources) {
    builder.source(agent, HealthState::healthy);
  }
  ServerGroup group = builder;
  // Matches sources by position, which relies on the builder keeping one source per call in the
  // order of the calls.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    group.sources[i].path = sources[i].second;
  }
  return group;
}

TEST(AgentsPane, OneRowPerAgentWithItsFilesAndDistinctServers) {
  const std::vector<ServerGroup> groups = {
      agentsPaneGroup("github", {{"Claude Desktop \u00B7 work", "/c/b.json"},
                                 {"Claude Desktop (note)", "/c/a.json"},
                                 {"Cursor", "/shared.json"}}),
      agentsPaneGroup("slack", {{"Claude Desktop", "/c/a.json"}, {"  ", "/nowhere.json"}}),
      agentsPaneGroup("git", {{"yul", ""}, {"agent10", "/shared.json"}, {"Agent2", ""}}),
  };
  // The second argument adds agents by name even if no group mentions them. "cursor" doesn't merge
  // with the "Cursor" found in the groups, as case tells names apart.
  const auto entries = AgentsPane::entries(groups, {"Grok Bot", "cursor"});
  std::vector<std::string> agents;
  for (const auto& entry : entries) {
    agents.push_back(entry.agent);
  }
  // The order ignores case and compares digits as numbers: Agent2 comes before agent10, although
  // as plain text "1" sorts before "2".
  EXPECT_EQ(agents, (std::vector<std::string>{"Agent2", "agent10", "Claude Desktop", "Cursor", "cursor",
                                              "Grok Bot", "yul"}));
  const auto& claude = entries[2];
  // /c/a.json comes from both github and slack but is listed once, and the paths are sorted:
  // /c/b.json was met first.
  EXPECT_EQ(claude.paths, (std::vector<std::string>{"/c/a.json", "/c/b.json"}));
  // Counts groups, not sources: three sources in github and slack make two servers.
  EXPECT_EQ(claude.serverCount, 2);
  EXPECT_EQ(entries[5].serverCount, 0);
  EXPECT_TRUE(entries[5].paths.empty());
  // The three files are /c/a.json, /c/b.json and /shared.json, which Cursor and agent10 both use.
  // The empty paths of yul and Agent2 add nothing.
  EXPECT_EQ(AgentsPane::countText(entries), "7 agents \u00B7 3 config files") << "a shared file counts once";
  EXPECT_EQ(AgentsPane::countText({entries[3]}), "1 agent \u00B7 1 config file");
  EXPECT_EQ(AgentsPane::countText({}), "0 agents \u00B7 0 config files");
}

// Runs the same groups through the pane, the panel's overview and the compact summary, which must
// agree on four agents.
TEST(AgentsPane, CountsTheAgentsThePanelCounts) {
  // Cursor reads a second file that the scan found; it stays one agent everywhere.
  const std::vector<ServerGroup> groups = {
      agentsPaneGroup("github", {{"Cursor", "/h/.cursor/mcp.json"},
                                 {"Cursor \u00B7 work-mcp.json", "/h/.cursor/work-mcp.json"},
                                 {"Code", "/h/.claude.json"},
                                 {"Windsurf", "/h/.codeium/windsurf/mcp_config.json"}}),
      agentsPaneGroup("slack", {{"Codex", "/h/.codex/config.toml"}}),
  };
  // Cursor brings two files and the other three agents one each, which makes five.
  EXPECT_EQ(AgentsPane::countText(AgentsPane::entries(groups, {})), "4 agents \u00B7 5 config files");

  test::PanelFixture f;
  f.engine.groupList = groups;
  PanelState& state = f.make();
  EXPECT_EQ(state.overview().agents, 4);
  EXPECT_EQ(state.overview().inUseLine(), "across 4 agents");
  const std::vector<AgentSection> sections = AgentSections::build(groups, "", PanelFilter::all, {});
  EXPECT_EQ(sections.size(), 5u) << "the scanned file keeps a section of its own";
  // The summary is built from the five sections yet says four, so it counts agents and not
  // sections.
  EXPECT_EQ(AgentSections::compactSummary(sections, false), "4 agents, all fine");
}

// A note needs both an agent that has one and a server count of 0: Cursor without servers gets an
// empty text, and so does yul with one server.
TEST(AgentsPane, ARowWithoutServersSaysWhyWhenTheCatalogueKnows) {
  EXPECT_EQ(AgentsPane::emptyNote({"yul", {}, 0}),
            "Needs access. yul asked for access before listing its servers, so torvik can't show them yet.");
  // rfind from position 0 tests only how the text begins, so the rest of the sentence can change
  // without breaking this.
  EXPECT_EQ(
      AgentsPane::emptyNote({"Grok Bot", {}, 0}).rfind("Not visible here. Grok Bot keeps its connectors", 0),
      0u);
  EXPECT_EQ(AgentsPane::emptyNote({"Cursor", {}, 0}), "");
  EXPECT_EQ(AgentsPane::emptyNote({"yul", {}, 1}), "");
  EXPECT_EQ(AgentsPane::serverCountText(0), "0 servers");
  EXPECT_EQ(AgentsPane::serverCountText(1), "1 server");
  EXPECT_EQ(AgentsPane::emptyText(false, false), "No agents yet.");
  EXPECT_EQ(AgentsPane::emptyText(true, false), "Still looking for agents\u2026");
  EXPECT_EQ(AgentsPane::emptyText(true, true).rfind("No agents found.", 0), 0u);
}

// Two copies are kept apart: the map holds exactly what was typed, the store only the names that
// aren't blank. Each edit updates both.
TEST(AgentsPane, TypedNamesAreStoredAsTypedAndBlankOnesLeaveTheStore) {
  MemoryDefaults store;
  auto names = AgentsPane::loadManagedNames(store);
  EXPECT_TRUE(names.empty());
  // The spaces at the ends reach the store too. A name is tested for being blank but isn't
  // trimmed.
  AgentsPane::editManagedNames(names, "grok", " search, files ", store);
  AgentsPane::editManagedNames(names, "chatgpt", "  \t", store);
  EXPECT_EQ(names.at("chatgpt"), "  \t") << "the field keeps what was typed";
  EXPECT_EQ(store.stringDictionary(AppPreferences::Keys::kManagedOnlineServerNames),
            (std::map<std::string, std::string>{{"grok", " search, files "}}));
  // Clearing the last stored name must leave a dictionary that reads as empty, not the old value.
  AgentsPane::editManagedNames(names, "grok", "", store);
  EXPECT_EQ(store.stringDictionary(AppPreferences::Keys::kManagedOnlineServerNames),
            (std::map<std::string, std::string>{}));

  store.set(AppPreferences::Keys::kManagedOnlineServerNames, "not a dictionary");
  // A stored value of the wrong type loads as no names.
  EXPECT_TRUE(AgentsPane::loadManagedNames(store).empty());
}

} // namespace
} // namespace torvik::agents_pane_test
