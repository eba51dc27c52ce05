/*
 * Checks how the JSON config text of several agents is read into one list of server entries. The
 * tests cover which objects count as server maps, when a text is refused as a whole, and how
 * entries are evened out: an off marker, a split command list, an environment copied to env. Many
 * tests use read(), which indexes the parsed entries by name; a test that needs the order, or has
 * to tell refusal from an empty list, calls JSONConfigShape::parse itself. The second argument of
 * parse decides whether servers and mcp count as keys.
 */
#include "discovery/JSONConfigShape.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <map>

namespace torvik::json_config_shape_test {
namespace {

using nlohmann::json;

const std::string kOff(offMarkerKey);
const std::string kCommandList(commandListMarkerKey);

// Of two entries with one name the later wins, so the size of the map counts names, not entries.
std::map<std::string, DiscoveredEntry> byName(const std::vector<DiscoveredEntry>& entries) {
  std::map<std::string, DiscoveredEntry> out;
  for (const DiscoveredEntry& entry : entries) {
    out.insert_or_assign(entry.name, entry);
  }
  return out;
}

// Refused text becomes an empty map here, so a size of 0 does not tell nullopt from an empty list.
std::map<std::string, DiscoveredEntry> read(std::string_view text, bool genericKeys = true) {
  const auto entries = JSONConfigShape::parse(text, genericKeys);
  return entries ? byName(*entries) : std::map<std::string, DiscoveredEntry>{};
}

TEST(JSONConfigShape, RejectsWhatIsNoServerFile) {
  // A text needs at least one server with an endpoint: args alone, a number and an empty command
  // do not give one. A list at the top is refused even though a complete server map lies inside
  // it.
  for (const char* text : {"", "[]", "[{\"mcpServers\": {\"a\": {\"command\": \"x\"}}}]", "\"text\"", "{",
                           "{\"mcpServers\": {\"a\": {\"args\": []}, \"b\": 1}}", "{\"mcpServers\": []}",
                           "{\"mcpServers\": {\"a\": {\"command\": \"\"}}}"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(JSONConfigShape::parse(text, true), std::nullopt);
  }
}

TEST(JSONConfigShape, KeepsServersWithoutEndpointWhenAnotherHasOne) {
  const auto entries =
      read(R"({"mcpServers": {"a": {"args": []}, "b": {"serverUrl": "https://h"}, "c": 3}})");
  // a has no endpoint but stays because b has one, and serverUrl counts as such. c is no object
  // and is dropped, which leaves two of the three.
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries.contains("a"));
}

TEST(JSONConfigShape, MarksSwitchedOffServers) {
  struct Case {
    const char* member;
    bool off;
  };
  // Numbers can stand for the flag: 0 and 0.0 under enabled switch a server off, as does 1 under
  // disabled. The text "false" is not taken for the boolean, so that server stays on.
  for (const Case& c :
       {Case{"\"enabled\": false", true}, Case{"\"enabled\": 0", true}, Case{"\"enabled\": 0.0", true},
        Case{"\"disabled\": true", true}, Case{"\"disabled\": 1", true}, Case{"\"disabled\": false", false},
        Case{"\"enabled\": \"false\"", false}, Case{"\"enabled\": 2", false}}) {
    SCOPED_TRACE(c.member);
    const auto entries = read(std::string(R"({"mcpServers": {"a": {"command": "x", )") + c.member + "}}}");
    ASSERT_TRUE(entries.contains("a"));
    EXPECT_EQ(entries.at("a").entry.contains(kOff), c.off);
  }
}

TEST(JSONConfigShape, SplitsACommandListAndCopiesEnvironment) {
  const auto entries = read(R"({"mcpServers": {
      "list": {"command": ["npx", "-y", "pkg"]},
      "withArgs": {"command": ["npx", "-y", "pkg"], "args": ["--v"]},
      "single": {"command": ["npx"]},
      "empty": {"command": [], "url": "u"},
      "mixed": {"command": ["npx", 1], "url": "u"},
      "environment": {"command": "x", "environment": {"A": "1"}},
      "both": {"command": "x", "environment": {"A": "1"}, "env": {"B": "2"}}}})");
  // The first text of the list becomes command and the rest become args, so npx, -y, pkg gives npx
  // with -y and pkg. The marker keeps on record that the file holds command as a list.
  EXPECT_EQ(entries.at("list").entry,
            json({{"command", "npx"}, {"args", {"-y", "pkg"}}, {kCommandList, true}}));
  // Args that the server already has win; -y and pkg from the command list are then not in the
  // entry.
  EXPECT_EQ(entries.at("withArgs").entry,
            json({{"command", "npx"}, {"args", {"--v"}}, {kCommandList, true}}));
  // args is written even when the split leaves nothing for it.
  EXPECT_EQ(entries.at("single").entry,
            json({{"command", "npx"}, {"args", json::array()}, {kCommandList, true}}));
  // There is no first text to take from an empty list, so it stays as it is. A list that holds
  // anything but texts is not marked as split.
  EXPECT_EQ(entries.at("empty").entry["command"], json::array());
  EXPECT_FALSE(entries.at("mixed").entry.contains(kCommandList));
  // The environment is copied, not moved: the original member stays beside env.
  EXPECT_EQ(entries.at("environment").entry["env"], json({{"A", "1"}}));
  EXPECT_EQ(entries.at("environment").entry["environment"], json({{"A", "1"}}));
  // A server with an env of its own keeps just that; the two are not merged.
  EXPECT_EQ(entries.at("both").entry["env"], json({{"B", "2"}}));
}

TEST(JSONConfigShape, ReadsClaudeCodeUserFileWithProjects) {
  const auto entries = JSONConfigShape::parse(test::fixture("formats/claude-user.json"), true);
  ASSERT_TRUE(entries);
  // Counted on the list itself, before byName could fold equal names into one.
  ASSERT_EQ(entries->size(), 3u);
  const auto named = byName(*entries);
  EXPECT_FALSE(named.at("github").projectPath);
  EXPECT_EQ(named.at("linear").entry["url"], "https://mcp.linear.app/sse");
  EXPECT_EQ(named.at("postgres").projectPath, "/home/user/code/web");
  EXPECT_FALSE(named.contains("puppeteer"));
  // The user-level servers come before the project ones.
  EXPECT_FALSE((*entries)[0].projectPath);
  EXPECT_FALSE((*entries)[1].projectPath);
  EXPECT_TRUE((*entries)[2].projectPath);
}

TEST(JSONConfigShape, ProjectDisabledListMustBeTexts) {
  const auto entries =
      read(R"({"projects": {"/p": {"mcpServers": {"x": {"command": "a"}, "y": {"command": "b"}},
                                   "disabledMcpServers": ["y", 3]}, "/q": 5, "/r": {"mcpServers": 1}}})");
  // The number 3 makes the disabled list invalid as a whole, so y stays. /q is no object and /r
  // has no server map; both are passed over without failing the text.
  EXPECT_EQ(entries.size(), 2u);
  const auto dropped =
      read(R"({"projects": {"/p": {"mcpServers": {"x": {"command": "a"}, "y": {"command": "b"}},
                                   "disabledMcpServers": ["y"]}}})");
  // With texts alone in the list, y is left out altogether. It does not come back with an off
  // marker.
  EXPECT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped.at("x").projectPath, "/p");
}

TEST(JSONConfigShape, ParkedServersComeBackSwitchedOff) {
  // Read with the generic keys off, so finding parked servers does not depend on that flag.
  const auto entries = JSONConfigShape::parse(test::fixture("formats/cursor-mcp.json"), false);
  ASSERT_TRUE(entries);
  const auto named = byName(*entries);
  EXPECT_EQ(named.at("parked").entry[kOff], true);
  EXPECT_EQ(named.at("docs").entry[kOff], true);
  EXPECT_EQ(named.at("old").entry[kOff], true);
  EXPECT_FALSE(named.at("everything").entry.contains(kOff));
  EXPECT_EQ(named.at("everything").entry["args"], json({"-y", "@modelcontextprotocol/server-everything"}));
  EXPECT_EQ(named.at("everything").entry["env"], json({{"DEBUG", "1"}}));
}

TEST(JSONConfigShape, GenericKeysOnlyWhenAsked) {
  const std::string servers = R"({"servers": {"a": {"url": "https://h"}}})";
  EXPECT_EQ(read(servers, true).size(), 1u);
  // With the flag off the same text holds no server map at all, and that is a refusal, not an
  // empty list.
  EXPECT_EQ(JSONConfigShape::parse(servers, false), std::nullopt);
  // mcp comes in two shapes: the servers sit one level down under servers, or are its direct
  // members.
  EXPECT_EQ(read(R"({"mcp": {"servers": {"a": {"command": "x"}}}})").count("a"), 1u);
  EXPECT_EQ(read(R"({"mcp": {"a": {"command": "x"}}})").count("a"), 1u);
  EXPECT_EQ(JSONConfigShape::parse(R"({"mcp": {"a": {"command": "x"}}})", false), std::nullopt);
  // "servers" under "mcp" that is no object: the "mcp" object itself is the server map.
  EXPECT_EQ(read(R"({"mcp": {"servers": 1, "a": {"command": "x"}}})").count("a"), 1u);
}

TEST(JSONConfigShape, EachServerNamesTheObjectThatDeclaresIt) {
  const auto entries = JSONConfigShape::parse(R"({"mcpServers": {"a": {"command": "x"}},
    "_torvik_disabled": {"b": {"command": "x"}}, "projects": {"/p": {"mcpServers": {"c": {"command": "x"}}}},
    "servers": {"d": {"command": "x"}}, "mcp": {"servers": {"e": {"command": "x"}}}})",
                                              true);
  ASSERT_TRUE(entries);
  std::vector<std::pair<std::string, std::string>> keys;
  for (const DiscoveredEntry& entry : *entries) {
    keys.emplace_back(entry.name, entry.serversKey);
  }
  // Comparing the whole list fixes the order of the sources as well as their keys. A project
  // server gets the plain key projects; its path is not part of the key.
  EXPECT_EQ(keys, (std::vector<std::pair<std::string, std::string>>{{"a", "mcpServers"},
                                                                    {"b", "_torvik_disabled"},
                                                                    {"c", "projects"},
                                                                    {"d", "servers"},
                                                                    {"e", "mcp.servers"}}));
  // Here mcp is the server map itself, so the key has no second part.
  EXPECT_EQ(read(R"({"mcp": {"f": {"command": "x"}}})").at("f").serversKey, "mcp");
}

TEST(JSONConfigShape, ReadsEditorFilesWithCommentsAndTrailingCommas) {
  // read() hands the raw file text to parse, so comments and trailing commas have to be dealt with
  // in there.
  const auto vscode = read(test::fixture("formats/vscode-mcp.jsonc"));
  ASSERT_EQ(vscode.size(), 2u);
  EXPECT_EQ(vscode.at("memory").entry["args"], json({"-y", "@modelcontextprotocol/server-memory"}));
  EXPECT_EQ(vscode.at("fetch").entry["url"], "https://example.com/mcp");
  const auto opencode = read(test::fixture("formats/opencode.json"));
  EXPECT_EQ(opencode.at("filesystem").entry["command"], "npx");
  EXPECT_EQ(opencode.at("context7").entry[kOff], true);
}

TEST(JSONConfigShape, StrictJsonIsNeverAltered) {
  // Valid JSON whose string holds "//" reads as written, without the pre-pass.
  const auto entries = read(R"({"mcpServers": {"a": {"command": "x", "args": ["//y", "a,]"]}}})");
  // Both texts look like what the pre-pass removes, a line comment and a comma before a bracket.
  EXPECT_EQ(entries.at("a").entry["args"], json({"//y", "a,]"}));
}

} // namespace
} // namespace torvik::json_config_shape_test
