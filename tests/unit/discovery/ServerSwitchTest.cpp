/*
 * Checks how a server can be switched off for a given agent, and how Claude Code settings text is
 * read for that purpose. The first tests map an agent, a config id and a built-in flag to a
 * mechanism, or to none. The later ones feed raw text to the JSON reader, to the check for fields
 * that make a settings file unreadable, and to the reader of denied server names. These agree on
 * one rule: a settings file with an ignored field yields neither settings nor names.
 */
#include "discovery/ServerSwitch.h"

#include "platform/Json.h"

#include <gtest/gtest.h>

namespace torvik::server_switch_test {
namespace {

TEST(ServerSwitch, MechanismPerAgentAndConfig) {
  using M = SwitchMechanism;
  struct Case {
    const char* agent;
    const char* id;
    bool builtin;
    std::optional<M> mechanism;
  };
  // The agent alone does not decide. Cursor has a mechanism with its reg: id but none with a scan:
  // id, and "Hermes · work" has one for the path under profiles/work but none for
  // /h/.hermes/other. A built-in server gets none, even where the same agent and id otherwise give
  // one.
  const Case cases[] = {
      {"Code", "reg:Code:global:x", false, M::claudeDeny()},
      {"Code", "scan:/p/.mcp.json:global:x", false, M::claudeDeny()},
      {"Code", "reg:Code:global:x", true, std::nullopt},
      {"Hermes \u00b7 work", "scan:/h/.hermes/profiles/work/config.yaml:global:x", false,
       M::yaml("mcp_servers")},
      {"Hermes \u00b7 work", "scan:/h/.hermes/other/config.yaml:global:x", false, std::nullopt},
      {"Codex", "reg:Codex:global:x", false, M::toml()},
      {"Grok", "reg:Grok:global:x", false, M::toml()},
      {"Goose", "reg:Goose:global:x", false, M::yaml("extensions")},
      {"Hermes", "reg:Hermes:global:x", false, M::yaml("mcp_servers")},
      {"OpenCode", "reg:OpenCode:global:x", false, M::openCode()},
      {"Claude Desktop", "reg:", false, M::parkOutside("mcpServers")},
      {"Cursor", "reg:Cursor:global:x", false, M::parkOutside("mcpServers")},
      {"Windsurf", "reg:Windsurf:global:x", false, M::parkOutside("mcpServers")},
      {"VS Code", "reg:", false, M::parkOutside("servers")},
      {"Cline", "reg:Cline:global:x", false, M::jsonDisabled()},
      {"Cursor", "scan:/x/mcp.json:global:x", false, std::nullopt},
      {"Cursor", "reg:Cursor:global:x", true, std::nullopt},
      {"Continue", "reg:", false, std::nullopt},
      {"MiniMax", "reg:", false, std::nullopt},
      {"Kimi Code", "reg:", false, std::nullopt},
      {"Antigravity", "reg:", false, std::nullopt},
      {"Grok Bot", "reg:", false, std::nullopt},
      {"Tinycast", "reg:", false, std::nullopt},
      {"cursor", "reg:", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.agent) + " " + c.id);
    EXPECT_EQ(ServerSwitch::mechanism(c.agent, c.id, c.builtin), c.mechanism);
  }
}

TEST(ServerSwitch, MechanismsCompareByCaseAndPayload) {
  EXPECT_EQ(SwitchMechanism::yaml("a"), SwitchMechanism::yaml("a"));
  EXPECT_NE(SwitchMechanism::yaml("a"), SwitchMechanism::yaml("b"));
  // Same payload, different case: comparing only the string would wrongly make these two equal.
  EXPECT_NE(SwitchMechanism::parkOutside("a"), SwitchMechanism::yaml("a"));
  EXPECT_EQ(SwitchMechanism::parkOutside("servers").key(), "servers");
  EXPECT_EQ(SwitchMechanism::yaml("extensions").section(), "extensions");
}

TEST(ServerSwitch, JsonObjectTriesStrictThenWithComments) {
  EXPECT_EQ(ServerSwitch::jsonObject(R"({"a": 1})"), nlohmann::json({{"a", 1}}));
  EXPECT_EQ(ServerSwitch::jsonObject("// c\n{\"a\": [1,],}"), nlohmann::json({{"a", {1}}}));
  // Despite the method's name, a top-level array is accepted as well. A bare number or unfinished
  // text gives no value.
  EXPECT_EQ(ServerSwitch::jsonObject("[1]"), nlohmann::json({1}));
  EXPECT_FALSE(ServerSwitch::jsonObject("1"));
  EXPECT_FALSE(ServerSwitch::jsonObject("{"));
  // A string that looks like a comment is not changed by the strict read.
  EXPECT_EQ(ServerSwitch::jsonObject(R"({"u": "http://x//y"})"), nlohmann::json({{"u", "http://x//y"}}));
}

TEST(ServerSwitch, IgnoredFieldIsTheFirstFieldThatMakesClaudeCodeIgnoreTheFile) {
  struct Case {
    const char* text;
    std::optional<ServerSwitch::UnreadField> field;
  };
  // Strictness differs by field. Lists under permissions may hold mixed elements, and defaultMode
  // may be a number, but a null list is refused. Null passes for enableAllProjectMcpServers and
  // fails for permissions. A plain string passes for enabledMcpjsonServers, while an object fails
  // for disabledMcpjsonServers. An empty field in a row means the file is read.
  const Case cases[] = {
      {R"({"permissions": {"allow": [], "deny": [1, "x"], "ask": [], "defaultMode": 5}})", {}},
      {R"({"permissions": null})", ServerSwitch::UnreadField{"permissions", "an object"}},
      {R"({"permissions": {"ask": {}}})", ServerSwitch::UnreadField{"permissions.ask", "a list"}},
      {R"({"permissions": {"allow": null}})", ServerSwitch::UnreadField{"permissions.allow", "a list"}},
      {R"({"enabledMcpjsonServers": "a", "disabledMcpjsonServers": ["b"]})", {}},
      {R"({"disabledMcpjsonServers": {}})",
       ServerSwitch::UnreadField{"disabledMcpjsonServers", "a list of names"}},
      {R"({"enableAllProjectMcpServers": null})", {}},
      {R"({"enableAllProjectMcpServers": "yes"})",
       ServerSwitch::UnreadField{"enableAllProjectMcpServers", "true or false"}},
      // A deny list of another shape only drops that list; Claude Code reads the rest.
      {R"({"deniedMcpServers": "a"})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The parse result is dereferenced without a check, so each text in the table has to be a
    // valid JSON object.
    EXPECT_EQ(ServerSwitch::ignoredField(*Json::parseObject(c.text)), c.field);
    // Ties the two methods together: settings come back exactly when no ignored field is found.
    EXPECT_EQ(ServerSwitch::claudeSettings(c.text).has_value(), !c.field);
  }
}

TEST(ServerSwitch, DeniedNames) {
  struct Case {
    const char* text;
    std::set<std::string> names;
  };
  // An empty set covers two outcomes: a file that is read but names nobody, and a file that is not
  // read at all. In the first row, the element without a serverName and the one whose serverName
  // is a number are skipped, which leaves a and b.
  const Case cases[] = {
      {R"({"deniedMcpServers": [{"serverName": "a"}, {"serverName": "b"}, {"other": 1}, {"serverName": 3}]})",
       {"a", "b"}},
      // Claude Code ignores a settings file with comments or trailing commas.
      {"{\n  // mine\n  \"deniedMcpServers\": [{\"serverName\": \"a\"}]\n}", {}},
      {"{\"deniedMcpServers\": [{\"serverName\": \"a\"},]}", {}},
      // Element by element, as Claude Code reads the list: it skips a plain name, an empty name and
      // an element that also names a command or an address, and reads the rest.
      {R"({"deniedMcpServers": [{"serverName": "a"}, "b", 3, null, {"serverName": ""}]})", {"a"}},
      {R"({"deniedMcpServers": [{"serverName": "a", "serverUrl": "https://x"},
                                {"serverName": "b", "serverCommand": null}, {"serverName": "c", "x": 1}]})",
       {"c"}},
      // A key written twice counts by its last value, as in Claude Code's reader.
      {R"({"deniedMcpServers": [{"serverName": "a", "serverName": "b"}]})", {"b"}},
      {R"({"deniedMcpServers": [{"serverName": "a"}], "deniedMcpServers": 1})", {}},
      {R"({"deniedMcpServers": {"serverName": "a"}})", {}},
      // A field Claude Code does not read makes it ignore the whole file, deny list and all.
      {R"({"permissions": {"deny": "x"}, "deniedMcpServers": [{"serverName": "a"}]})", {}},
      {R"({"permissions": {"deny": [5]}, "deniedMcpServers": [{"serverName": "a"}]})", {"a"}},
      {R"([{"serverName": "a"}])", {}},
      {"not json", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ServerSwitch::deniedNames(c.text), c.names);
  }
}

} // namespace
} // namespace torvik::server_switch_test
