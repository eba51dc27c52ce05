// Planning hidden and shown tools across agents, and reading back what each entry hides.
#include "switches/ToolPlanner.h"

#include "masking/KnownSet.h"

#include <gtest/gtest.h>
#include <map>

namespace torvik::tool_planner_test {
namespace {

ServerConfig config(std::string id, std::string name, std::string label, std::string path) {
  ServerConfig c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.source = {std::move(label), std::move(path)};
  c.command = "npx";
  return c;
}

class ToolPlannerTest : public ::testing::Test {
protected:
  SwitchPlan plan(const std::vector<ServerConfig>& configs,
                  const std::vector<std::string>& hide,
                  const std::vector<std::string>& show = {},
                  const ToolPlanner::OwnTools& own = {}) {
    return ToolPlanner::plan("GitHub", configs, hide, show, kTools, own, kSettings, reader());
  }
  SwitchPlanner::FileReader reader() {
    return [this](const std::string& path) -> std::optional<std::string> {
      ++reads[path];
      const auto found = files.find(path);
      return found == files.end() ? std::nullopt : std::optional(found->second);
    };
  }

  const std::vector<std::string> kTools = {"search", "create_issue"};
  const std::string kSettings = "/h/.claude/settings.json";
  std::map<std::string, std::string> files;
  std::map<std::string, int> reads;
};

TEST_F(ToolPlannerTest, ClaudeCodeEntriesOfAllScopesShareOneChangeOfTheSettingsFile) {
  files[kSettings] = "{}\n";
  const SwitchPlan result = plan({config("reg:Code:github", "github", "Code", "/h/.claude.json"),
                                  config("scan:/p/.mcp.json:github", "github", "Code", "/p/.mcp.json")},
                                 {"search"});
  ASSERT_EQ(result.changes.size(), 1u);
  const SwitchChange& change = result.changes[0];
  EXPECT_EQ(change.path, kSettings);
  EXPECT_EQ(change.agents, std::vector<std::string>{"Claude Code"});
  EXPECT_EQ(change.what, "Goes on Claude Code's deny list.");
  EXPECT_EQ(change.when, "Hidden in new sessions");
  EXPECT_FALSE(change.ownFile);
  EXPECT_EQ(change.diff,
            (std::vector<std::string>{"- {}", "+ {", "+   \"permissions\": {", "+     \"deny\": [",
                                      "+       \"mcp__github__search\"", "+     ]", "+   }", "+ }"}));
  EXPECT_EQ(result.tools, (ToolEdit{{"search"}, {}}));
  EXPECT_FALSE(result.turnOn);
  EXPECT_EQ(result.title(), "Hide search in GitHub?");
}

TEST_F(ToolPlannerTest, TwoNamesOfOneFileAreEditedOneAfterTheOther) {
  files["/codex.toml"] = "[mcp_servers.github]\ncommand = \"a\"\n\n[mcp_servers.gh]\ncommand = \"b\"\n";
  const SwitchPlan result = plan({config("reg:Codex:github", "github", "Codex", "/codex.toml"),
                                  config("reg:Codex:gh", "gh", "Codex", "/codex.toml")},
                                 {"search"});
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].after,
            "[mcp_servers.github]\ncommand = \"a\"\ndisabled_tools = [\"search\"]\n\n"
            "[mcp_servers.gh]\ncommand = \"b\"\ndisabled_tools = [\"search\"]\n");
  EXPECT_EQ(result.changes[0].what, "Goes on the server's hidden-tools list.");
  EXPECT_EQ(result.changes[0].when, "Hidden from its next run");
  EXPECT_EQ(reads["/codex.toml"], 1);
}

TEST_F(ToolPlannerTest, AFilteredEntryIsPlannedThroughItsHideFile) {
  ServerConfig cursor = config("reg:Cursor:github", "github", "Cursor", "/c.json");
  cursor.filterFile = "/data/filter/cursor--github-97f1ecf.json";
  const SwitchPlan result =
      plan({cursor, config("reg:Continue:github", "github", "Continue", "/x.json")}, {"create_issue"});
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].path, *cursor.filterFile);
  EXPECT_EQ(result.changes[0].before, std::nullopt);
  EXPECT_EQ(result.changes[0].after, "{\n  \"hide\": [\n    \"create_issue\"\n  ]\n}\n");
  EXPECT_TRUE(result.changes[0].ownFile);
  EXPECT_EQ(result.changes[0].what, "Goes on the list torvik's filter leaves out.");
  EXPECT_EQ(result.changes[0].when, "Hidden the next time Cursor lists its tools");
  EXPECT_EQ(result.skipped, std::vector<std::string>{"Continue"});

  // Showing names no skipped agent, and a file already as asked adds nothing.
  files[*cursor.filterFile] = "{\n  \"hide\": []\n}\n";
  const SwitchPlan showing =
      plan({cursor, config("reg:Continue:github", "github", "Continue", "/x.json")}, {}, {"create_issue"});
  EXPECT_TRUE(showing.skipped.empty());
  EXPECT_TRUE(showing.changes.empty());
  EXPECT_TRUE(showing.problems.empty());
  EXPECT_TRUE(showing.turnOn);
}

TEST_F(ToolPlannerTest, GooseStartsFromTheEntrysOwnToolsAndFallsBackToTheGroups) {
  files["/goose.yaml"] = "extensions:\n  github:\n    cmd: npx\n";
  const ServerConfig goose = config("reg:Goose:github", "github", "Goose", "/goose.yaml");
  const SwitchPlan own = plan({goose}, {"search"}, {}, {{goose.id, {"search", "list_prs"}}});
  ASSERT_EQ(own.changes.size(), 1u);
  EXPECT_EQ(own.changes[0].after, "extensions:\n  github:\n    available_tools: [list_prs]\n    cmd: npx\n");
  EXPECT_EQ(own.changes[0].what, "Leaves the list of tools Goose may use. A tool GitHub adds later stays "
                                 "hidden in Goose until you show it.");
  EXPECT_EQ(own.changes[0].when, "Hidden in new sessions");
  const SwitchPlan fallback = plan({goose}, {"search"}, {}, {{goose.id, {}}});
  ASSERT_EQ(fallback.changes.size(), 1u);
  EXPECT_EQ(fallback.changes[0].after,
            "extensions:\n  github:\n    available_tools: [create_issue]\n    cmd: npx\n");
}

TEST_F(ToolPlannerTest, CodexWithAnAllowListShowsAToolByAllowingIt) {
  files["/codex.toml"] = "[mcp_servers.github]\nenabled_tools = [\"search\"]\n";
  const ServerConfig codex = config("reg:Codex:github", "github", "Codex", "/codex.toml");
  EXPECT_EQ(ToolPlanner::hiddenTools({codex}, kTools, {}, kSettings, reader()),
            (ToolPlanner::HiddenByConfig{{codex.id, {"create_issue"}}}));
  const SwitchPlan showing = plan({codex}, {}, {"create_issue"});
  ASSERT_EQ(showing.changes.size(), 1u);
  EXPECT_EQ(showing.changes[0].after,
            "[mcp_servers.github]\nenabled_tools = [\"search\", \"create_issue\"]\n");
  EXPECT_EQ(showing.changes[0].what, "Back on the list of tools Codex may use.");
  const SwitchPlan hiding = plan({codex}, {"search"});
  ASSERT_EQ(hiding.changes.size(), 1u);
  EXPECT_EQ(hiding.changes[0].after, "[mcp_servers.github]\nenabled_tools = []\n");
  EXPECT_EQ(hiding.changes[0].what, "Leaves the list of tools Codex may use. A tool GitHub adds later stays "
                                    "hidden in Codex until you show it.");
}

TEST_F(ToolPlannerTest, GooseRefusesToHideItsLastToolAndSaysWhy) {
  files["/goose.yaml"] = "extensions:\n  github:\n    cmd: npx\n";
  const ServerConfig goose = config("reg:Goose:github", "github", "Goose", "/goose.yaml");
  const SwitchPlan only = plan({goose}, {"search"}, {}, {{goose.id, {"search"}}});
  EXPECT_TRUE(only.changes.empty());
  EXPECT_EQ(only.problems,
            std::vector<std::string>{"Goose: torvik can't change its file safely, so it is left "
                                     "alone. An empty `available_tools` list shows every tool, "
                                     "so at least one tool must stay available."});
}

TEST_F(ToolPlannerTest, ShowingACodexToolThatBothListsNameSaysWhereHidingItAgainPutsIt) {
  const std::string before = "[mcp_servers.github]\nenabled_tools = [\"search\", \"create_issue\"]\n"
                             "disabled_tools = [\"create_issue\"]\ncommand = \"npx\"\n";
  files["/codex.toml"] = before;
  const ServerConfig codex = config("reg:Codex:github", "github", "Codex", "/codex.toml");
  const SwitchPlan showing = plan({codex}, {}, {"create_issue"});
  ASSERT_EQ(showing.changes.size(), 1u);
  EXPECT_EQ(showing.changes[0].after,
            "[mcp_servers.github]\nenabled_tools = [\"search\", \"create_issue\"]\ncommand = \"npx\"\n");
  EXPECT_EQ(showing.changes[0].what,
            "Back on the list of tools Codex may use. Hiding create_issue again takes it off `enabled_tools` "
            "instead of putting it back on `disabled_tools`; Codex hides it either way.");
  // And so it does: hidden again, the tool is as hidden as before, though not in the same list.
  files["/codex.toml"] = showing.changes[0].after;
  const SwitchPlan hiding = plan({codex}, {"create_issue"});
  ASSERT_EQ(hiding.changes.size(), 1u);
  EXPECT_EQ(hiding.changes[0].after,
            "[mcp_servers.github]\nenabled_tools = [\"search\"]\ncommand = \"npx\"\n");
  files["/codex.toml"] = hiding.changes[0].after;
  const ToolPlanner::HiddenByConfig hiddenAgain =
      ToolPlanner::hiddenTools({codex}, kTools, {}, kSettings, reader());
  files["/codex.toml"] = before;
  EXPECT_EQ(hiddenAgain, ToolPlanner::hiddenTools({codex}, kTools, {}, kSettings, reader()));
  EXPECT_EQ(hiddenAgain, (ToolPlanner::HiddenByConfig{{codex.id, {"create_issue"}}}));

  // Only the tools the deny list hid are named, in the server's order.
  struct Case {
    std::string lists;
    std::vector<std::string> show;
    std::string named;
  };
  for (const Case& c : std::vector<Case>{
           {"enabled_tools = []\ndisabled_tools = [\"search\"]\n",
            {"create_issue", "search"},
            "Hiding search again takes it off `enabled_tools` instead of putting it back on "
            "`disabled_tools`; Codex hides it either way."},
           {"enabled_tools = [\"create_issue\"]\ndisabled_tools = [\"create_issue\", \"search\"]\n",
            {"create_issue", "search"},
            "Hiding search and create_issue again takes them off `enabled_tools` instead of putting them "
            "back on `disabled_tools`; Codex hides them either way."},
       }) {
    SCOPED_TRACE(c.lists);
    files["/codex.toml"] = "[mcp_servers.github]\n" + c.lists;
    const SwitchPlan shown = plan({codex}, {}, c.show);
    ASSERT_EQ(shown.changes.size(), 1u);
    EXPECT_EQ(shown.changes[0].what, "Back on the list of tools Codex may use. " + c.named);
  }
  // Without an allow list, hiding again puts the tool back on the deny list: nothing to say.
  files["/codex.toml"] = "[mcp_servers.github]\ndisabled_tools = [\"search\"]\n";
  const SwitchPlan denyOnly = plan({codex}, {}, {"search"});
  ASSERT_EQ(denyOnly.changes.size(), 1u);
  EXPECT_EQ(denyOnly.changes[0].what, "Comes off the server's hidden-tools list.");
}

TEST_F(ToolPlannerTest, FailingFilesBecomeProblemsAndTheRestIsStillPlanned) {
  files["/oc.json"] = "{\"mcp\": {\"github\": {}}}";
  files["/grok.toml"] = "[mcp_servers.github]\n";
  const SwitchPlan result = plan({config("reg:OpenCode:github", "github", "OpenCode", "/oc.json"),
                                  config("reg:Hermes:github", "github", "Hermes", "/missing.yaml"),
                                  config("reg:Grok:github", "github", "Grok", "/grok.toml")},
                                 {"search"}, {"create_issue"});
  EXPECT_EQ(result.problems, (std::vector<std::string>{
                                 "OpenCode: its file uses the older layout, which has no setting for hiding "
                                 "single tools, so it is left alone.",
                                 "Hermes: torvik can't change its file safely, so it is left alone. The file "
                                 "is missing."}));
  ASSERT_EQ(result.changes.size(), 1u);
  EXPECT_EQ(result.changes[0].path, "/grok.toml");
  EXPECT_FALSE(result.turnOn); // hide and show both given: counts as hiding
  EXPECT_EQ(result.changes[0].when, "Hidden from its next run");
}

TEST_F(ToolPlannerTest, HiddenToolsAreReadOncePerFileAndUnreadableEntriesHaveNoKey) {
  files[kSettings] = "{\"permissions\": {\"deny\": [\"mcp__github__search\"]}}";
  files["/codex.toml"] = "[mcp_servers.github]\ndisabled_tools = [\"create_issue\"]\n";
  ServerConfig filtered = config("reg:Cursor:github", "github", "Cursor", "/c.json");
  filtered.filterFile = "/data/filter/missing.json";
  const ToolPlanner::HiddenByConfig hidden =
      ToolPlanner::hiddenTools({config("reg:Code:github", "github", "Code", "/h/.claude.json"),
                                config("scan:/p/.mcp.json:github", "github", "Code", "/p/.mcp.json"),
                                config("reg:Codex:github", "github", "Codex", "/codex.toml"),
                                config("reg:Grok:github", "github", "Grok", "/missing.toml"),
                                config("reg:Cursor:other", "other", "Cursor", "/c.json"), filtered},
                               kTools, {}, kSettings, reader());
  EXPECT_EQ(hidden, (ToolPlanner::HiddenByConfig{{"reg:Code:github", {"search"}},
                                                 {"scan:/p/.mcp.json:github", {"search"}},
                                                 {"reg:Codex:github", {"create_issue"}},
                                                 {"reg:Cursor:github", {}}}));
  EXPECT_EQ(reads[kSettings], 1);
}

// The preview shows the exact change: a tool's name, and the rule made of it, read as written,
// whatever their shape; a token beside them and a known value inside one do not.
TEST_F(ToolPlannerTest, ThePreviewNamesTheServersToolsAsTheyAre) {
  const std::string longName = "tool_with_a_rather_long_descriptive_name_number_07_for_testing_wrapping";
  const std::string withValue = "lookup_Plover-Knot-93_records_for_the_weather_station_07";
  const std::string neighbour = "mcp__other__ghp_R7mQ2xLp9TnV4bZc8WkD1sHf6JyA3eUo5iGq";
  files[kSettings] = "{\"permissions\": {\"deny\": [\"" + neighbour + "\"]}}\n";
  files["/codex.toml"] = "[mcp_servers.github]\ncommand = \"a\"\n";
  const SecretMask::KnownSet computer(std::vector<std::string>{"Plover-Knot-93"});
  const SwitchPlan result = ToolPlanner::plan("GitHub",
                                              {config("reg:Code:github", "github", "Code", "/h/.claude.json"),
                                               config("reg:Codex:github", "github", "Codex", "/codex.toml")},
                                              {longName, withValue}, {}, {longName, withValue, "search"}, {},
                                              kSettings, reader(), &computer);
  ASSERT_EQ(result.changes.size(), 2u);
  std::map<std::string, std::string> shown;
  for (const SwitchChange& change : result.changes) {
    for (const std::string& line : change.diff) {
      shown[change.path] += line + "\n";
    }
  }
  EXPECT_NE(shown[kSettings].find("\"mcp__github__" + longName + "\""), std::string::npos)
      << shown[kSettings];
  EXPECT_NE(shown["/codex.toml"].find("\"" + longName + "\""), std::string::npos) << shown["/codex.toml"];
  for (const auto& [path, lines] : shown) {
    EXPECT_EQ(lines.find("ghp_"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("Plover-Knot-93"), std::string::npos) << lines;
  }
}

TEST(ToolPlannerWords, WhenComparesTheWholeLabel) {
  EXPECT_EQ(ToolPlanner::when("Code", false, false), "Back in new sessions");
  EXPECT_EQ(ToolPlanner::when("Hermes", true, false), "Hidden after Hermes reloads its servers");
  EXPECT_EQ(ToolPlanner::when("Hermes \u00b7 work", true, false), "Hidden from its next run");
  EXPECT_EQ(ToolPlanner::when("Code", true, true), "Hidden the next time Claude Code lists its tools");
  EXPECT_EQ(ToolPlanner::what(ToolMechanism::openCode, false, "x"),
            "Its deny rule leaves OpenCode's permissions.");
}

} // namespace
} // namespace torvik::tool_planner_test
