/*
 * Checks how the mcp_servers section of a YAML text becomes JSON entries, which a helper gathers
 * into one object by server name. The tests pin which servers and fields are kept, which words
 * switch a server off, and that a text without the section gives nothing.
 */
#include "formats/MCPServersYAML.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <string>

namespace torvik::mcp_servers_yaml_test {
namespace {

using nlohmann::json;

const std::string kOff(offMarkerKey);

json table(std::string_view yaml) {
  json out = json::object();
  for (const auto& [name, entry] : MCPServersYAML::servers(yaml)) {
    out[name] = entry;
  }
  return out;
}

TEST(MCPServersYAML, KeepsServersWithACommandOrUrl) {
  // c has neither command nor url and the command of d is empty, so both are dropped, as is the
  // unknown key extra. For e the empty args stay as an empty array, while the empty env and
  // headers are left out.
  const json servers = table("mcp_servers:\n"
                             "  a:\n    command: npx\n    args: [-y, pkg]\n    env: {K: v}\n    extra: 1\n"
                             "  b:\n    url: https://h/mcp\n    type: http\n    headers:\n      X: y\n"
                             "  c:\n    type: sse\n"
                             "  d:\n    command: \"\"\n"
                             "  e:\n    command: x\n    args: []\n    env: {}\n    headers: {}\n");
  EXPECT_EQ(servers, json({{"a", {{"command", "npx"}, {"args", {"-y", "pkg"}}, {"env", {{"K", "v"}}}}},
                           {"b", {{"url", "https://h/mcp"}, {"type", "http"}, {"headers", {{"X", "y"}}}}},
                           {"e", {{"command", "x"}, {"args", json::array()}}}}));
}

TEST(MCPServersYAML, EnabledFalseWordsSwitchAServerOff) {
  struct Case {
    const char* value;
    bool off;
  };
  // Case and surrounding blanks do not matter, even inside quotes. 0 is not one of the words,
  // unlike in the TOML reader, and a list holding false is not a word at all.
  for (const Case& c : {Case{"No", true}, Case{"FALSE", true}, Case{"\" off \"", true}, Case{"n", true},
                        Case{"0", false}, Case{"yes", false}, Case{"[false]", false}}) {
    SCOPED_TRACE(c.value);
    const json servers =
        table(std::string("mcp_servers:\n  a:\n    command: x\n    enabled: ") + c.value + "\n");
    ASSERT_TRUE(servers.contains("a"));
    EXPECT_EQ(servers["a"].contains(kOff), c.off);
  }
  EXPECT_FALSE(MCPServersYAML::isYAMLFalse("nope"));
  EXPECT_TRUE(MCPServersYAML::isYAMLFalse("\tOff "));
}

TEST(MCPServersYAML, ReadsHermesConfig) {
  const json servers = table(test::fixture("formats/hermes-config.yaml"));
  EXPECT_EQ(servers["time"],
            json({{"command", "uvx"}, {"args", {"mcp-server-time", "--local-timezone=Europe/Berlin"}}}));
  EXPECT_EQ(servers["filesystem"][kOff], true);
  EXPECT_FALSE(servers["filesystem"].contains("env"));
  EXPECT_EQ(servers["remote"]["headers"], json({{"Authorization", "Bearer token"}}));
  // A server without a command or url is dropped from a real config just the same.
  EXPECT_FALSE(servers.contains("sse_only"));
}

TEST(MCPServersYAML, WithoutTheSectionThereIsNothing) {
  EXPECT_TRUE(table("servers:\n  a:\n    command: x\n").empty());
  EXPECT_TRUE(table("").empty());
}

} // namespace
} // namespace torvik::mcp_servers_yaml_test
