// Every planned step is undone by its opposite, byte for byte or with the documented differences;
// a step whose opposite would not give the text back is refused, naming where it changed.
#include "switches/SwitchUndo.h"

#include "model/FilterCommandLine.h"
#include "switches/ServerSwitchEdits.h"
#include "switches/TOMLSwitch.h"
#include "switches/ToolFilter.h"
#include "switches/YAMLSwitch.h"

#include <gtest/gtest.h>

namespace torvik::switch_undo_test {
namespace {

using Kind = SwitchMechanism::Kind;

/// The mechanism's own edit of the text.
std::string switched(const std::string& text, const SwitchMechanism& mechanism, bool turnOn) {
  switch (mechanism.kind()) {
  case Kind::toml:
    return *TOMLSwitch::setEnabled(turnOn, "docs", text);
  case Kind::yaml:
    return *YAMLSwitch::setEnabled(turnOn, "docs", mechanism.section(), text);
  case Kind::claudeDeny:
    return *ServerSwitch::claudeDeny(text, "docs", turnOn);
  case Kind::openCode:
    return *ServerSwitch::openCode(text, "docs", turnOn);
  case Kind::jsonDisabled:
    return *ServerSwitch::jsonDisabled(text, "docs", turnOn);
  default:
    return *ServerSwitch::park(text, "docs", turnOn, mechanism.key());
  }
}

TEST(SwitchUndo, ServerStepsWhoseOppositeGivesTheTextBackPass) {
  struct Case {
    const char* name;
    SwitchMechanism mechanism;
    std::string text;
    bool turnOn;
  };
  const std::vector<Case> cases = {
      {"YAML, an odd word comes back as the switch writes it", SwitchMechanism::yaml("extensions"),
       "extensions:\n  docs:\n    enabled:   yes # mine\n    cmd: npx\n", false},
      {"YAML, an added line stays saying true", SwitchMechanism::yaml("mcp_servers"),
       "mcp_servers:\n  docs:\n    command: npx  # why\n", false},
      {"TOML, turned on and off again", SwitchMechanism::toml(),
       "[mcp_servers.docs]\ncommand = \"npx\"\nenabled = false\n", true},
      {"TOML, an added line", SwitchMechanism::toml(), "[mcp_servers.docs]\r\ncommand = \"npx\"\r\n", false},
      {"Cline, an added flag stays saying false", SwitchMechanism::jsonDisabled(),
       "{\n  \"mcpServers\": {\n    \"docs\": {\"command\": \"npx\"}\n  }\n}\n", false},
      {"Cline, an odd flag comes back true", SwitchMechanism::jsonDisabled(),
       "{\"mcpServers\": {\"docs\": {\"disabled\": 1}}}", true},
      {"OpenCode, both flags", SwitchMechanism::openCode(),
       "{\"mcp\": {\"docs\": {\"enabled\": 1, \"disabled\": false}}}", false},
      {"OpenCode, an added flag", SwitchMechanism::openCode(), "{\"mcp\": {\"servers\": {\"docs\": {}}}}",
       false},
      {"Claude Code, a created deny list stays empty", SwitchMechanism::claudeDeny(),
       "{\n  \"model\": \"x\"\n}\n", false},
      {"Claude Code, the server's element comes back at the list's end", SwitchMechanism::claudeDeny(),
       "{\"deniedMcpServers\": [\n  {\"serverName\": \"docs\"},\n  {\"serverName\": \"other\"}\n]}\n", true},
      {"An entry parked in its file comes back last", SwitchMechanism::park(),
       "{\"_torvik_disabled\": {\"docs\": {\"command\": \"x\"}}, \"mcpServers\": {\"a\": {}}}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after = switched(c.text, c.mechanism, c.turnOn);
    ASSERT_NE(after, c.text);
    EXPECT_EQ(SwitchUndo::serverStep(c.text, after, c.mechanism, "docs", c.turnOn), std::nullopt) << after;
  }
}

TEST(SwitchUndo, AStepThatLosesWhatItsOppositeCannotBringBackIsRefused) {
  // Each `after` is what a faulty editor might write: it switched the entry, and lost or moved
  // something on the way.
  struct Case {
    const char* name;
    SwitchMechanism mechanism;
    std::string before;
    std::string after;
    bool turnOn;
    std::size_t line;
  };
  const std::vector<Case> cases = {
      {"YAML, a comment lost", SwitchMechanism::yaml("extensions"),
       "extensions:\n  docs:\n    # mine\n    cmd: npx\n",
       "extensions:\n  docs:\n    enabled: false\n    cmd: npx\n", false, 3},
      {"TOML, a neighbour's value changed", SwitchMechanism::toml(),
       "[mcp_servers.docs]\nenabled = true\nargs = [\"a\"]\n",
       "[mcp_servers.docs]\nenabled = false\nargs = []\n", false, 2},
      {"Cline, a value moved", SwitchMechanism::jsonDisabled(),
       "{\"mcpServers\": {\"docs\": {\"disabled\": false, \"command\": \"x\"}}}",
       "{\"mcpServers\": {\"docs\": {\"command\": \"x\", \"disabled\": true}}}", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SwitchUndo::serverStep(c.before, c.after, c.mechanism, "docs", c.turnOn),
              (EditRefusal{EditRefusal::Kind::notUndone, "docs", c.line}));
  }
  // A step that changed nothing has nothing to undo; one parked outside the file is checked where
  // it is parked.
  EXPECT_EQ(SwitchUndo::serverStep("x", "x", SwitchMechanism::toml(), "docs", false), std::nullopt);
  EXPECT_EQ(
      SwitchUndo::serverStep("{}", "{\"a\": 1}", SwitchMechanism::parkOutside("mcpServers"), "docs", false),
      std::nullopt);
}

const std::vector<std::string> kTools = {"search", "create_issue", "list"};

TEST(SwitchUndo, ToolStepsWhoseOppositeGivesTheTextBackPass) {
  struct Case {
    const char* name;
    ToolMechanism mechanism;
    std::optional<std::string> text;
    ToolSwitch::Names hide;
    ToolSwitch::Names show;
  };
  const std::vector<Case> cases = {
      {"Hermes, a comment below the entry",
       ToolMechanism::hermes,
       "mcp_servers:\n  docs:\n    command: npx\n    # mine\n    env: {}\n",
       {"search"},
       {}},
      {"Hermes, a block list comes back as one line",
       ToolMechanism::hermes,
       "mcp_servers:\n  docs:\n    tools:\n      exclude:\n        - list\n",
       {"search"},
       {}},
      {"Goose, shown tools return at the end",
       ToolMechanism::goose,
       "extensions:\n  docs:\n    available_tools: [list, search]\n    cmd: npx\n",
       {"search"},
       {}},
      {"Codex, a list at the table's end",
       ToolMechanism::codex,
       "[mcp_servers.docs]\ncommand = \"npx\"\n",
       {"search", "list"},
       {}},
      {"Codex, an allow list: hidden tools come back at its end",
       ToolMechanism::codex,
       "[mcp_servers.docs]\nenabled_tools = [\"search\", \"list\"]  # mine\ncommand = \"npx\"\n",
       {"search"},
       {}},
      {"Codex, an allow list emptied stays, empty",
       ToolMechanism::codex,
       "[mcp_servers.docs]\nenabled_tools = [\"list\"]\n",
       {"list"},
       {}},
      {"Codex, an allow list shown to and hidden again",
       ToolMechanism::codex,
       "[mcp_servers.docs]\nenabled_tools = [\"list\"]\ndisabled_tools = [\"search\"]\n",
       {},
       {"create_issue"}},
      {"Grok, the table stays", ToolMechanism::grok, "[other]\nx = 1", {"search"}, {}},
      {"Claude Code, a missing settings file", ToolMechanism::claudeDeny, std::nullopt, {"search"}, {}},
      {"Claude Code, an empty deny list goes",
       ToolMechanism::claudeDeny,
       "{\n  \"permissions\": {\n    \"deny\": []\n  }\n}\n",
       {"search"},
       {}},
      {"Codex, shown and hidden again",
       ToolMechanism::codex,
       "[mcp_servers.docs]\ndisabled_tools = [\"list\", \"search\"]  # mine\ncommand = \"npx\"\n",
       {},
       {"search"}},
      {"OpenCode, shown until the list is empty",
       ToolMechanism::openCode,
       "{\"mcp\": {\"servers\": {\"docs\": {}}}, \"permissions\": [{\"action\": \"docs_search\", "
       "\"resource\": "
       "\"*\", \"effect\": \"deny\"}], \"z\": 1}",
       {},
       {"search"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolSwitch::Edit after = ToolSwitch::edited(c.text, c.mechanism, "docs", c.hide, c.show, kTools);
    ASSERT_TRUE(after);
    ASSERT_NE(*after, c.text.value_or(""));
    EXPECT_EQ(SwitchUndo::toolStep(c.text, *after, c.mechanism, "docs", c.hide, c.show, kTools), std::nullopt)
        << *after;
  }
}

TEST(SwitchUndo, AToolStepThatLosesACommentIsRefused) {
  const std::string before = "mcp_servers:\n  docs:\n    command: npx\n    # mine\n    env: {}\n";
  const std::string after = "mcp_servers:\n  docs:\n    tools:\n      exclude: [search]\n    command: npx\n"
                            "    env: {}\n";
  EXPECT_EQ(SwitchUndo::toolStep(before, after, ToolMechanism::hermes, "docs", {"search"}, {}, kTools),
            (EditRefusal{EditRefusal::Kind::notUndone, "docs", 3}));
}

TEST(SwitchUndo, TheFilterComesOffAsItWentOn) {
  const std::string oneLine =
      "{\"mcpServers\": {\"docs\": {\"command\": \"npx\", \"args\": [\"-y\", \"d\"]}}}";
  const std::string overLines =
      "{\"mcpServers\": {\"docs\": {\n  \"command\": \"npx\",\n  \"args\": [\n    \"-y\"\n  ]\n}}}";
  const std::string noArgs = "{\"mcpServers\": {\"docs\": {\"command\": \"npx\"}}}";
  for (const std::string& before : {oneLine, overLines, noArgs}) {
    SCOPED_TRACE(before);
    const auto launch = ToolFilter::launch(before, "mcpServers", "docs");
    ASSERT_TRUE(launch);
    const std::vector<std::string> arguments =
        FilterCommandLine::wrappedArguments("/f/docs.json", launch->command, launch->arguments);
    const ToolFilter::Edit after =
        ToolFilter::setting(before, "mcpServers", "docs", "/usr/bin/torvik-mcp", arguments);
    ASSERT_TRUE(after);
    EXPECT_EQ(SwitchUndo::filterStep(before, *after, "mcpServers", "docs", true), std::nullopt) << *after;
    // Taken away again, it goes back in front as it was.
    const ToolFilter::Edit unwrapped = ToolFilter::unwrapped(*after, "mcpServers", "docs");
    ASSERT_TRUE(unwrapped);
    EXPECT_EQ(SwitchUndo::filterStep(*after, *unwrapped, "mcpServers", "docs", false), std::nullopt);
  }
  // A step that changed more than the command line cannot be taken back to the text before.
  const auto changed = ToolFilter::setting(noArgs, "mcpServers", "docs", "/usr/bin/torvik-mcp",
                                           FilterCommandLine::wrappedArguments("/f/docs.json", "uvx", {}));
  ASSERT_TRUE(changed);
  EXPECT_EQ(SwitchUndo::filterStep(noArgs, *changed, "mcpServers", "docs", true),
            (EditRefusal{EditRefusal::Kind::notUndone, "docs", 1}));
}

} // namespace
} // namespace torvik::switch_undo_test
