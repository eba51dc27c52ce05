/*
 * Pins the catalogue of known agents, with their labels, config paths and formats, and the facts
 * torvik keeps about single agents. The catalogue and the install markers are built from the paths
 * of a home folder; the tests pass a temporary one, so the results do not depend on the machine.
 * The labels tie the tables together, as the lookups by agent use them as keys.
 */
#include "discovery/AgentRegistry.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::agent_registry_test {
namespace {

TEST(AgentRegistry, CatalogueListsSeventeenAgentsUnderTheHomeFolder) {
  test::TempHome home;
  const auto agents = AgentRegistry::known(home.paths());
  // Both count and order are fixed. The assert also guards the loop, which indexes `expected` by
  // the agent's position, so a new agent needs a new number here and a row at the same place.
  ASSERT_EQ(agents.size(), 17u);
  const std::string root = home.path().string() + "/";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Code", ".claude.json"},
      {"Claude Desktop", ".config/Claude/claude_desktop_config.json"},
      {"Cursor", ".cursor/mcp.json"},
      {"Windsurf", ".codeium/windsurf/mcp_config.json"},
      {"Cline", ".config/Code/User/globalStorage/tavrenholtz.claude-dev/settings/cline_mcp_settings.json"},
      {"Continue", ".continue/config.json"},
      {"VS Code", ".config/Code/User/mcp.json"},
      {"Grok", ".grok/config.toml"},
      {"MiniMax", ".minimax/mcp.json"},
      {"Codex", ".codex/config.toml"},
      {"Goose", ".config/goose/config.yaml"},
      {"Hermes", ".hermes/config.yaml"},
      {"Kimi Code", ".kimi-code/mcp.json"},
      {"OpenCode", ".config/opencode/opencode.json"},
      {"Antigravity", ".gemini/config/mcp_config.json"},
      {"Grok Bot", ".grokbot/settings.json"},
      {"Tinycast", "Library/Preferences/com.tinycast.app.plist"},
  };
  for (std::size_t i = 0; i < agents.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(agents[i].label, expected[i].first);
    EXPECT_EQ(agents[i].path, root + expected[i].second);
  }
}

TEST(AgentRegistry, ShapesMatchEachAgentsFormat) {
  test::TempHome home;
  // Looked up with `at()`, which throws for a label that is gone, so a renamed agent fails the
  // test.
  std::map<std::string, ConfigShape> shapes;
  for (const auto& agent : AgentRegistry::known(home.paths())) {
    shapes.emplace(agent.label, agent.shape);
  }
  EXPECT_EQ(shapes.at("Code"), ConfigShape::json);
  EXPECT_EQ(shapes.at("VS Code"), ConfigShape::json);
  EXPECT_EQ(shapes.at("Grok"), ConfigShape::mcpServersTOML);
  EXPECT_EQ(shapes.at("Codex"), ConfigShape::mcpServersTOML);
  EXPECT_EQ(shapes.at("Goose"), ConfigShape::gooseYAML);
  EXPECT_EQ(shapes.at("Hermes"), ConfigShape::mcpServersYAML);
  EXPECT_EQ(shapes.at("Grok Bot"), ConfigShape::grokBotSettings);
  EXPECT_EQ(shapes.at("Tinycast"), ConfigShape::tinycastDefaults);
  EXPECT_EQ(shapes.at("Tinycast").id(), "tinycast-defaults");
}

TEST(AgentRegistry, CatalogueFollowsTheHomeFolderItIsGiven) {
  test::TempHome first;
  test::TempHome second;
  // The first entry's file lies under the home folder it is given, so two homes must give two
  // paths.
  EXPECT_NE(AgentRegistry::known(first.paths()).front().path,
            AgentRegistry::known(second.paths()).front().path);
}

TEST(AgentRegistry, PerAgentFacts) {
  test::TempHome home;
  EXPECT_EQ(AgentRegistry::cloudHosts(), (std::map<std::string, std::string>{{"Grok Bot", "xAI's cloud"}}));
  EXPECT_EQ(
      AgentRegistry::listedWhenEmpty().at("Grok Bot"),
      "Grok Bot keeps its connectors in your Grok account. torvik can't see them from this computer; check "
      "them in Grok Bot's own settings.");
  // `yul` is not among the seventeen catalogue labels, so this table can hold keys that the
  // catalogue lacks.
  EXPECT_EQ(AgentRegistry::listedWhenEmpty().at("yul"),
            "yul asked for access before listing its servers, so torvik can't show them yet.");
  EXPECT_EQ(AgentRegistry::settingsOnlyWhenEmpty(), (std::set<std::string>{"Grok Bot"}));
  const auto markers = AgentRegistry::installMarkers(home.paths());
  ASSERT_EQ(markers.size(), 1u);
  // Order counts in this comparison: the system-wide app, the app under the home folder, then the
  // settings folder.
  EXPECT_EQ(markers.at("Grok Bot"),
            (std::vector<std::string>{"/Applications/Grok Bot.app",
                                      home.path().string() + "/Applications/Grok Bot.app",
                                      home.path().string() + "/.grokbot"}));
}

// A host is given only when every label leads to the same cloud. Suffixes and outer spaces are
// ignored, so `Grok Bot · work` and ` Grok Bot (x)` both count as `Grok Bot`. One agent without a
// cloud, first or last, gives none, and so does an empty list.
TEST(AgentRegistry, CloudHostIsTheOneCloudAllAgentsShare) {
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{"Code"}, std::nullopt},
      {{"Grok Bot"}, "xAI's cloud"},
      {{"Grok Bot", "Grok Bot \u00B7 work", " Grok Bot (x)"}, "xAI's cloud"},
      {{"Grok Bot", "Code"}, std::nullopt},
      {{"Code", "Grok Bot"}, std::nullopt},
      {{"Code", "Cursor"}, std::nullopt},
  };
  for (const auto& [labels, host] : cases) {
    SCOPED_TRACE(labels.size());
    EXPECT_EQ(AgentRegistry::cloudHost(labels), host);
  }
}

} // namespace
} // namespace torvik::agent_registry_test
