/*
 * Checks how MCP servers are read out of Tinycast's preferences, a property list whose mcpServers
 * member holds JSON as data or as text. Helpers build binary lists with libplist, the parser turns
 * them into discovered entries, and byName indexes these for lookup. Input that yields no server
 * must give nullopt rather than an empty list.
 */
#include "discovery/TinycastConfig.h"

#include "support/TempHome.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <plist/plist.h>

namespace torvik::tinycast_config_test {
namespace {

using nlohmann::json;

// A binary property list with the given top-level members.
std::string binaryPlist(const std::function<void(plist_t)>& fill) {
  plist_t dict = plist_new_dict();
  // Nodes added by the callback belong to the dictionary from then on, so freeing the dictionary
  // below releases them too.
  fill(dict);
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(dict, &bytes, &length);
  // The length is passed explicitly because binary lists contain zero bytes, which would otherwise
  // end the string early. The copy must be made before the buffer is freed.
  std::string out(bytes, length);
  std::free(bytes);
  plist_free(dict);
  return out;
}

std::string withServers(const std::string& servers, bool asData = true) {
  return binaryPlist([&](plist_t dict) {
    plist_dict_set_item(dict, "mcpServers",
                        asData ? plist_new_data(servers.data(), servers.size())
                               : plist_new_string(servers.c_str()));
  });
}

// A missing result becomes an empty map, so a failed parse shows up as a wrong size or a missing
// key. If two entries share a name, the later one replaces the earlier.
std::map<std::string, DiscoveredEntry> byName(const std::optional<std::vector<DiscoveredEntry>>& entries) {
  std::map<std::string, DiscoveredEntry> out;
  for (const DiscoveredEntry& entry : entries.value_or(std::vector<DiscoveredEntry>{})) {
    out.insert_or_assign(entry.name, entry);
  }
  return out;
}

TEST(TinycastConfig, ReadsXmlPreferences) {
  const auto entries = byName(TinycastConfig::parse(test::fixture("formats/tinycast-prefs.plist")));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.at("files").entry,
            json({{"command", "npx"}, {"args", {"-y", "@modelcontextprotocol/server-filesystem"}}}));
  EXPECT_EQ(entries.at("notion").entry,
            json({{"type", "http"}, {"url", "https://mcp.notion.com/mcp"}, {"builtin", true}}));
  EXPECT_EQ(entries.at("keyed").entry["builtin"], true);
  EXPECT_FALSE(entries.contains("off"));
}

TEST(TinycastConfig, ServersStoredAsTextReadLikeData) {
  const std::string servers = R"([{"name": "a", "transport": {"stdio": {"command": "x"}}}])";
  EXPECT_EQ(TinycastConfig::parse(withServers(servers, true)),
            TinycastConfig::parse(withServers(servers, false)));
  // The comparison above would also hold if both forms failed to parse; this rules that out.
  ASSERT_TRUE(TinycastConfig::parse(withServers(servers)));
}

TEST(TinycastConfig, MCPSwitchedOffGivesNothing) {
  const std::string servers = R"([{"name": "a", "transport": {"stdio": {"command": "x"}}}])";
  // The unary plus turns each lambda into a plain function pointer, so the braced list has a
  // single element type. Functions are used instead of ready nodes because each dictionary takes
  // ownership of its node. Both a boolean false and the integer 0 must switch MCP off.
  for (plist_t (*value)() : {+[] { return plist_new_bool(0); }, +[] { return plist_new_uint(0); }}) {
    const auto bytes = binaryPlist([&](plist_t dict) {
      plist_dict_set_item(dict, "mcpEnabled", value());
      plist_dict_set_item(dict, "mcpServers", plist_new_string(servers.c_str()));
    });
    EXPECT_EQ(TinycastConfig::parse(bytes), std::nullopt);
  }
  const auto on = binaryPlist([&](plist_t dict) {
    plist_dict_set_item(dict, "mcpEnabled", plist_new_uint(1));
    plist_dict_set_item(dict, "mcpServers", plist_new_string(servers.c_str()));
  });
  EXPECT_TRUE(TinycastConfig::parse(on));
}

TEST(TinycastConfig, ReadsEachServerByItsTransport) {
  const auto entries = byName(TinycastConfig::parse(withServers(R"([
      {"name": "plain", "transport": {"stdio": {"command": "x", "arguments": ["a", 1]}}},
      {"name": "keys", "transport": {"stdio": {"command": "x", "environmentKeys": ["TOKEN"]}}},
      {"name": "oauthNull", "oauth": null, "transport": {"stdio": {"command": "x"}}},
      {"name": "oauthObject", "oauth": {}, "transport": {"stdio": {"command": "x"}}},
      {"name": "oauthFalse", "oauth": 0, "transport": {"stdio": {"command": "x"}}},
      {"name": "oauthNumber", "oauth": 7, "transport": {"stdio": {"command": "x"}}},
      {"name": "header", "transport": {"http": {"url": "https://h", "headerName": ""}}},
      {"name": "disabled", "isEnabled": 0, "transport": {"stdio": {"command": "x"}}},
      {"name": "", "transport": {"stdio": {"command": "x"}}},
      {"name": "noTransport"},
      {"name": "otherTransport", "transport": {"ws": {}}}])")));
  // One argument that is not a string empties the whole list: ["a", 1] gives no args, not just
  // "a".
  EXPECT_EQ(entries.at("plain").entry, json({{"command", "x"}, {"args", json::array()}}));
  EXPECT_EQ(entries.at("keys").entry["builtin"], true);
  // For oauth, null and 0 count as absent, while an empty object and 7 both mark the server as
  // builtin.
  EXPECT_FALSE(entries.at("oauthNull").entry.contains("builtin"));
  EXPECT_EQ(entries.at("oauthObject").entry["builtin"], true);
  EXPECT_FALSE(entries.at("oauthFalse").entry.contains("builtin"));
  EXPECT_EQ(entries.at("oauthNumber").entry["builtin"], true);
  EXPECT_EQ(entries.at("header").entry, json({{"type", "http"}, {"url", "https://h"}}));
  // Of the eleven servers, four are dropped: the disabled one, the one with an empty name, the one
  // without a transport and the one whose transport is neither stdio nor http.
  EXPECT_EQ(entries.size(), 7u);
}

// The later inputs are valid property lists whose mcpServers value is unusable: an object instead
// of a list, a server without a command, text that is not JSON, or a number.
TEST(TinycastConfig, NothingForOtherFiles) {
  for (const std::string& bytes :
       {std::string(), std::string("not a plist"), test::fixture("formats/cursor-mcp.json"),
        withServers("{\"name\": \"a\"}"),
        withServers("[{\"name\": \"a\", \"transport\": {\"stdio\": {}}}, 3]"),
        withServers("[{\"name\": \"a\", \"transport\": {\"stdio\": {}}}]"), withServers("not json"),
        binaryPlist([](plist_t dict) { plist_dict_set_item(dict, "mcpServers", plist_new_uint(1)); })}) {
    EXPECT_EQ(TinycastConfig::parse(bytes), std::nullopt);
  }
}

} // namespace
} // namespace torvik::tinycast_config_test
