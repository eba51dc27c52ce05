// Config files written the way people write them (quoted keys, strings and arrays over lines,
// header-like lines inside values, JSON with comments), switched end to end through discovery,
// the planners and the writer. Whatever is written, a strict reader of the format reads, with only
// the switched value changed; whatever cannot be switched that way is refused and left alone.
#include "discovery/AgentRegistry.h"
#include "discovery/ConfigDiscovery.h"
#include "model/AgentBadge.h"
#include "platform/Json.h"
#include "support/TempHome.h"
#include "switches/StrictTOML.h"
#include "switches/StrictYAML.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchWriter.h"
#include "switches/ToolPlanner.h"

#include <gtest/gtest.h>

namespace torvik::hand_written_config_test {
namespace {

enum class Ask { off, on, hide };

struct Case {
  const char* name;
  std::string label;    ///< the agent as discovery labels it
  std::string relative; ///< the file the switch edits
  std::string text;
  Ask ask;
  /// The plan's problem line when the switch is refused (after the agent's name when it starts
  /// with ":").
  std::optional<std::string> refusal;
};

const std::string kClaudeUser = R"({"mcpServers": {"docs": {"command": "npx"}}})";
/// The refusal of a file torvik cannot change safely, with what it met and where.
std::string cannot(const std::string& met) {
  return ": torvik can't change its file safely, so it is left alone. " + met;
}
const std::string kIgnored =
    "Claude Code: its settings file has comments or trailing commas, which Claude Code does not read, so it "
    "is left alone.";

std::string kUnread(const std::string& field, const std::string& expected) {
  const std::string article = field.front() == 'e' ? "an" : "a";
  return ": its settings file has " + article + " `" + field + "` value that is not " + expected +
         ", which Claude Code does not read, so it is left alone.";
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      // A quoted key is the same key: the switch sets it and never adds a second one.
      {"Codex, a basic-quoted enabled key",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\n\"enabled\" = true\n",
       Ask::off,
       {}},
      {"Codex, a literal-quoted enabled key",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\n'enabled' = false  # for now\n",
       Ask::on,
       {}},
      {"Codex, spaces around the dot of the header",
       "Codex",
       ".codex/config.toml",
       "[ mcp_servers . \"docs\" ]\ncommand = \"npx\"\n",
       Ask::off,
       {}},
      {"Codex, a quoted list key",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\n\"disabled_tools\" = ['create_issue']\n",
       Ask::hide,
       {}},
      // Lines inside a value that runs over lines are never headers, keys or a table's end.
      {"Codex, a header-like line inside a multi-line string",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\nenv = { NOTE = \"\"\"\n[not a header]\n\"\"\" }\nenabled = "
       "true\n",
       Ask::off,
       {}},
      {"Codex, a tool hidden below a multi-line string",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\nenv = { NOTE = \"\"\"\n[not a header]\n\"\"\" }\n",
       Ask::hide,
       {}},
      {"Codex, a header-like line inside a literal string",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\nnote = '''\n[mcp_servers.docs.env]\nenabled = true\n'''\n",
       Ask::off,
       {}},
      {"Codex, an array over lines holding header-like strings",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\nargs = [\n  \"[other]\",\n  # a comment\n  \"enabled = "
       "true\",\n]\n",
       Ask::hide,
       {}},
      {"Grok, a table name inside a string",
       "Grok",
       ".grok/config.toml",
       "[mcp_servers.docs]\ncommand = \"\"\"\n[disabled_mcp_tools]\ndocs = [\"x\"]\n\"\"\"\n",
       Ask::hide,
       {}},
      // Dates and times are values like any other: they stay, and they do not stop the switch.
      {"Codex, dates and times beside the switched entry",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\nsince = 2024-05-27\nat = 07:32:00\nstamp = "
       "2024-05-27T07:32:00Z\nlocal = 2024-05-27T07:32:00.5\n",
       Ask::off,
       {}},
      {"Codex, a tool hidden beside dates and times",
       "Codex",
       ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\nstamp = 2024-05-27 07:32:00+02:00\n\n[history]\nlast = "
       "1979-05-27\n",
       Ask::hide,
       {}},
      // A file its agent cannot read stays as it is.
      {"Codex, a key already written twice", "Codex", ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\nenabled = true\nenabled = true\n", Ask::off,
       cannot("It found a key written a second time at `enabled`, line 4.")},
      {"Codex, a tool list over lines", "Codex", ".codex/config.toml",
       "[mcp_servers.docs]\ncommand = \"npx\"\ndisabled_tools = [\n  \"a\",\n]\n", Ask::hide,
       cannot("It found a list over several lines at `disabled_tools`, line 3.")},
      // A quoted YAML key is the same key as the plain one.
      {"Goose, a double-quoted enabled key",
       "Goose",
       ".config/goose/config.yaml",
       "extensions:\n  docs:\n    type: stdio\n    cmd: npx\n    \"enabled\": true\n",
       Ask::off,
       {}},
      {"Hermes, a single-quoted enabled key",
       "Hermes",
       ".hermes/config.yaml",
       "mcp_servers:\n  docs:\n    command: npx\n    'enabled': false\n",
       Ask::on,
       {}},
      {"Goose, a quoted list key",
       "Goose",
       ".config/goose/config.yaml",
       "extensions:\n  docs:\n    type: stdio\n    cmd: npx\n    'available_tools': [search, create_issue]\n",
       Ask::hide,
       {}},
      {"Goose, an enabled line inside a quoted string",
       "Goose",
       ".config/goose/config.yaml",
       "extensions:\n  docs:\n    type: stdio\n    cmd: npx\n    description: \"first\n    enabled: true\"\n",
       Ask::off,
       {}},
      // A comment line is a comment at any indentation, and a byte order mark is no part of the
      // first key, as every YAML reader reads them; the mark stays.
      {"Goose, a comment deeper than the keys",
       "Goose",
       ".config/goose/config.yaml",
       "extensions:\n  docs:\n      # note\n    type: stdio\n    cmd: npx\n",
       Ask::off,
       {}},
      {"Goose, switched on again where off left that comment",
       "Goose",
       ".config/goose/config.yaml",
       "extensions:\n  docs:\n    enabled: false\n      # note\n    type: stdio\n    cmd: npx\n",
       Ask::on,
       {}},
      {"Goose, a deeper comment after the enabled line",
       "Goose",
       ".config/goose/config.yaml",
       "extensions:\n  docs:\n    type: stdio\n    cmd: npx\n    enabled: true\n      # note\n",
       Ask::off,
       {}},
      {"Goose, a comment deeper than a kept tool",
       "Goose",
       ".config/goose/config.yaml",
       "extensions:\n  docs:\n    type: stdio\n    cmd: npx\n    available_tools:\n      - search\n        # "
       "the "
       "one we use\n      - create_issue\n",
       Ask::hide,
       {}},
      {"Goose, a byte order mark",
       "Goose",
       ".config/goose/config.yaml",
       "\xEF\xBB\xBF"
       "extensions:\n  docs:\n    type: stdio\n    cmd: npx\n",
       Ask::off,
       {}},
      {"Goose, a byte order mark, a tool hidden",
       "Goose",
       ".config/goose/config.yaml",
       "\xEF\xBB\xBF"
       "extensions:\n  docs:\n    type: stdio\n    cmd: npx\n",
       Ask::hide,
       {}},
      {"Hermes, a byte order mark before a comment",
       "Hermes",
       ".hermes/config.yaml",
       "\xEF\xBB\xBF# servers\nmcp_servers:\n  docs:\n    command: npx\n    enabled: false\n",
       Ask::on,
       {}},
      {"Codex, a byte order mark",
       "Codex",
       ".codex/config.toml",
       "\xEF\xBB\xBF[mcp_servers.docs]\ncommand = \"npx\"\n",
       Ask::off,
       {}},
      // Tags and quotes written twice are read as YAML reads them; an entry behind an anchor,
      // which an alias elsewhere may share, is left alone.
      {"Goose, the entry behind an anchor", "Goose", ".config/goose/config.yaml",
       "extensions:\n  docs: &docs\n    type: stdio\n    cmd: npx\n    enabled: true\n", Ask::off,
       cannot("It found an anchor or alias at `docs`, line 2.")},
      // Every refusal says what torvik met and where, so the user knows what to change.
      {"Hermes, a tagged enabled value", "Hermes", ".hermes/config.yaml",
       "mcp_servers:\n  docs:\n    command: npx\n    enabled: !!bool true\n", Ask::off,
       cannot("It found a tag at `enabled`, line 4.")},
      {"Goose, an enabled value on the next line", "Goose", ".config/goose/config.yaml",
       "extensions:\n  docs:\n    type: stdio\n    cmd: npx\n    enabled:\n      true\n", Ask::off,
       cannot("It found a value on the line below its key at `enabled`, line 5.")},
      {"Goose, a key written twice in the entry", "Goose", ".config/goose/config.yaml",
       "extensions:\n  docs:\n    type: stdio\n    cmd: npx\n    cmd: uvx\n", Ask::off,
       cannot("It found a key written a second time at `cmd`, line 5.")},
      {"Hermes, a second document", "Hermes", ".hermes/config.yaml",
       "mcp_servers:\n  docs:\n    command: npx\n---\nother: 1\n", Ask::off,
       cannot("It found a second document on line 4.")},
      {"Hermes, the tools list in braces", "Hermes", ".hermes/config.yaml",
       "mcp_servers:\n  docs:\n    command: npx\n    tools: {exclude: [a]}\n", Ask::hide,
       cannot("It found a mapping written in braces at `tools`, line 4.")},
      {"Cursor, a server written twice", "Cursor", ".cursor/mcp.json",
       "{\n  \"mcpServers\": {\n    \"docs\": {\"command\": \"npx\"},\n    \"docs\": {\"command\": "
       "\"uvx\"}\n  }\n}\n",
       Ask::off, cannot("It found a key written a second time at `docs`, line 4.")},
      {"Cursor, the servers object written twice, the server in the second", "Cursor", ".cursor/mcp.json",
       "{\n  \"mcpServers\": {\"a\": {\"command\": \"npx\"}},\n  \"mcpServers\": {\"docs\": {\"command\": "
       "\"uvx\"}}\n}\n",
       Ask::off, cannot("It found a key written a second time at `mcpServers`, line 3.")},
      {"OpenCode, a server written twice", "OpenCode", ".config/opencode/opencode.json",
       "{\n  \"mcp\": {\n    \"servers\": {\n      \"docs\": {\"command\": [\"npx\"]},\n      \"docs\": "
       "{\"command\": [\"uvx\"]}\n    }\n  }\n}\n",
       Ask::off, cannot("It found a key written a second time at `docs`, line 5.")},
      {"Hermes, an enabled line inside a tagged string",
       "Hermes",
       ".hermes/config.yaml",
       "mcp_servers:\n  docs:\n    command: npx\n    note: !!str \"first\n    enabled: true\"\n",
       Ask::off,
       {}},
      {"Hermes, an enabled line inside a single-quoted string with a quote in it",
       "Hermes",
       ".hermes/config.yaml",
       "mcp_servers:\n  docs:\n    command: npx\n    note: 'it''s\n    enabled: true'\n",
       Ask::off,
       {}},
      {"Goose, an entry written as a flow mapping", "Goose", ".config/goose/config.yaml",
       "extensions:\n  docs: {type: stdio, cmd: npx}\n", Ask::off,
       cannot("It found a mapping written in braces at `docs`, line 2.")},
      {"Hermes, a flow list over lines", "Hermes", ".hermes/config.yaml",
       "mcp_servers:\n  docs:\n    command: npx\n    tools:\n      exclude: [a,\n        b]\n", Ask::hide,
       cannot("It found a list over several lines at `exclude`, line 5.")},
      // Claude Code ignores a settings file that is not strict JSON: a deny rule there does nothing.
      {"Claude Code, settings with comments", "Code", ".claude/settings.json",
       "{\n  // mine\n  \"deniedMcpServers\": [{\"serverName\": \"docs\"}]\n}\n", Ask::off, kIgnored},
      {"Claude Code, settings with a trailing comma", "Code", ".claude/settings.json",
       "{\n  \"permissions\": {\"deny\": [\"mcp__docs__search\",]}\n}\n", Ask::hide, kIgnored},
      {"Claude Code, permissions over lines with an allow list",
       "Code",
       ".claude/settings.json",
       "{\n  \"permissions\": {\n    \"allow\": [\n      \"Bash\"\n    ]\n  }\n}\n",
       Ask::hide,
       {}},
      // Claude Code ignores the whole file when "permissions" or one of its lists has another
      // shape: nothing there hides a tool or turns a server off, and the refusal names the field.
      {"Claude Code, permissions that are no object", "Code", ".claude/settings.json",
       "{\n  \"permissions\": []\n}\n", Ask::hide, kUnread("permissions", "an object")},
      {"Claude Code, a deny rule list that is a text, with the server on the deny list", "Code",
       ".claude/settings.json",
       "{\n  \"permissions\": {\"deny\": \"x\"},\n  \"deniedMcpServers\": [{\"serverName\": \"docs\"}]\n}\n",
       Ask::off, kUnread("permissions.deny", "a list")},
      {"Claude Code, an approvals list holding a number", "Code", ".claude/settings.json",
       "{\"enabledMcpjsonServers\": [\"a\", 1]}\n", Ask::hide,
       kUnread("enabledMcpjsonServers", "a list of names")},
      // Claude Code reads the server objects of a deny list one by one and skips the rest: a
      // plain name there keeps neither the list nor the switch from working.
      {"Claude Code, a deny list holding a plain name",
       "Code",
       ".claude/settings.json",
       "{\"deniedMcpServers\": [\"zzz\"]}",
       Ask::off,
       {}},
      {"Claude Code, the server on a deny list that also holds a plain name",
       "Code",
       ".claude/settings.json",
       "{\"deniedMcpServers\": [\"docs\", {\"serverName\": \"docs\"}]}\n",
       Ask::on,
       {}},
      {"Claude Code, an element naming the server by name and address, which Claude Code skips",
       "Code",
       ".claude/settings.json",
       "{\"deniedMcpServers\": [{\"serverName\": \"docs\", \"serverUrl\": \"https://x\"}]}\n",
       Ask::off,
       {}},
      {"Claude Code, a deny list that is no list", "Code", ".claude/settings.json",
       "{\"deniedMcpServers\": \"docs\"}\n", Ask::off, kUnread("deniedMcpServers", "a list")},
      // The first of two lists would be changed, while Claude Code reads the last.
      {"Claude Code, a deny list written twice", "Code", ".claude/settings.json",
       "{\"deniedMcpServers\": [], \"deniedMcpServers\": []}\n", Ask::off,
       ": its deniedMcpServers list would not read docs as off after this change, so its settings file is "
       "left alone."},
      // An empty settings file is no settings to Claude Code.
      {"Claude Code, an empty settings file", "Code", ".claude/settings.json", "", Ask::off, {}},
      {"Claude Code, a settings file of blank lines",
       "Code",
       ".claude/settings.json",
       "\n  \n",
       Ask::hide,
       {}},
      {"Claude Code, strict settings",
       "Code",
       ".claude/settings.json",
       "{\n  \"model\": \"opus\"\n}\n",
       Ask::off,
       {}},
  };
  return all;
}

const std::vector<std::string> kTools = {"search", "create_issue"};

class HandWrittenConfigTest : public ::testing::Test {
protected:
  /// The configs of the server "docs" that discovery finds for the agent now.
  std::vector<ServerConfig> discovered(const std::string& label) {
    ParsedFileCache cache;
    std::vector<ServerConfig> found;
    for (ServerConfig& config : ConfigDiscovery::discover(home->paths(), cache)) {
      if (config.name == "docs" && config.source.label == label) {
        found.push_back(std::move(config));
      }
    }
    return found;
  }

  SwitchPlan plan(const Case& c, const std::vector<ServerConfig>& configs) {
    const std::string settings = (home->path() / ".claude/settings.json").string();
    if (c.ask == Ask::hide) {
      return ToolPlanner::plan("docs", configs, {"search"}, {}, kTools, {}, settings,
                               SwitchPlanner::readText);
    }
    return SwitchPlanner::plan("docs", configs, c.ask == Ask::on, settings, {}, home->paths().parkedDir(),
                               SwitchPlanner::readText);
  }

  /// What a strict reader of the format makes of the written file.
  void expectStrictlySwitched(const Case& c, const std::string& before, const std::string& after) {
    const bool turnOn = c.ask == Ask::on;
    if (c.label == "Code") {
      EXPECT_TRUE(Json::parseObject(after)) << after;
    } else if (c.label == "Codex" && c.ask == Ask::hide) {
      const std::vector<std::string> path{"mcp_servers", "docs", "disabled_tools"};
      EXPECT_TRUE(StrictTOML::setList(before, after, path, *StrictTOML::list(before, path),
                                      *StrictTOML::list(after, path)));
      EXPECT_TRUE(StrictTOML::list(after, path)->contains("search")) << after;
    } else if (c.label == "Grok") {
      const std::vector<std::string> path{"disabled_mcp_tools", "docs"};
      EXPECT_TRUE(StrictTOML::setList(before, after, path, {}, {"search"})) << after;
    } else if (c.label == "Codex") {
      EXPECT_TRUE(StrictTOML::switchedServer(before, after, "docs", turnOn)) << after;
    } else if (c.ask == Ask::hide) {
      EXPECT_TRUE(StrictYAML::setTools(before, after, StrictYAML::ToolList::available, "extensions", "docs",
                                       kTools, {}, {"search"}))
          << after;
    } else {
      const char* section = c.label == "Goose" ? "extensions" : "mcp_servers";
      EXPECT_TRUE(StrictYAML::switchedEntry(before, after, section, "docs", turnOn)) << after;
    }
  }

  std::optional<test::TempHome> home;
};

TEST_F(HandWrittenConfigTest, WritesOnlyWhatAStrictReaderReadsAsAskedAndRefusesTheRest) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    home.emplace();
    if (c.label == "Code") {
      home->write(".claude.json", kClaudeUser);
    }
    home->write(c.relative, c.text);
    const std::vector<ServerConfig> configs = discovered(c.label);
    ASSERT_EQ(configs.size(), 1u);
    // A deny list in a settings file Claude Code ignores turns nothing off.
    EXPECT_EQ(configs[0].turnedOff, c.ask == Ask::on);

    const SwitchPlan planned = plan(c, configs);
    if (c.refusal) {
      const std::string agent = c.refusal->front() == ':' ? AgentBadge::displayLabel(c.label) : "";
      EXPECT_EQ(planned.problems, std::vector<std::string>{agent + *c.refusal});
      EXPECT_TRUE(planned.changes.empty());
      continue;
    }
    ASSERT_TRUE(planned.problems.empty()) << planned.problems.front();
    ASSERT_EQ(planned.changes.size(), 1u);
    const SwitchWriter::Outcome outcome = SwitchWriter::apply(
        planned, home->paths().backupsDir(), home->paths().parkedDir(), std::chrono::system_clock::now());
    ASSERT_FALSE(outcome.error);
    const std::string after = home->read(c.relative);
    expectStrictlySwitched(c, c.text, after);
    EXPECT_EQ(after.starts_with("\xEF\xBB\xBF"), c.text.starts_with("\xEF\xBB\xBF")) << after;

    // Discovery reads the file as its agent does.
    const std::vector<ServerConfig> now = discovered(c.label);
    ASSERT_EQ(now.size(), 1u);
    if (c.ask == Ask::hide) {
      EXPECT_EQ(ToolPlanner::hiddenTools(now, kTools, {}, (home->path() / ".claude/settings.json").string(),
                                         SwitchPlanner::readText)
                    .at(now[0].id)
                    .count("search"),
                1u);
    } else {
      EXPECT_EQ(now[0].turnedOff, c.ask == Ask::off);
    }
  }
}

TEST_F(HandWrittenConfigTest, ToolsDeniedInSettingsClaudeCodeIgnoresAreNotHidden) {
  home.emplace();
  home->write(".claude.json", kClaudeUser);
  home->write(".claude/settings.json", "{\"permissions\": {\"deny\": [\"mcp__docs__search\"]}} // mine\n");
  const std::vector<ServerConfig> configs = discovered("Code");
  ASSERT_EQ(configs.size(), 1u);
  const std::string settings = (home->path() / ".claude/settings.json").string();
  EXPECT_EQ(ToolPlanner::hiddenTools(configs, kTools, {}, settings, SwitchPlanner::readText),
            (ToolPlanner::HiddenByConfig{{configs[0].id, {}}}));
}

} // namespace
} // namespace torvik::hand_written_config_test
