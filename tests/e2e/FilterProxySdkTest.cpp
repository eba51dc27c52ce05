// torvik-mcp filter between the official MCP client and the reference MCP server.
#include "TorvikMcpHarness.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace torvik::filter_proxy_sdk_test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

TEST(FilterProxySdk, HidesAToolFromTheReferenceServerAndPassesEverythingElse) {
  e2e::becomeSubreaper();
  test::TempHome home;
  const auto hideFile =
      home.write(".local/share/torvik/filter/everything.json", "{\n  \"hide\": [\n    \"echo\"\n  ]\n}\n");
  const auto server = e2e::nodeModules() / "@modelcontextprotocol/server-everything/dist/index.js";
  const std::string output =
      e2e::runClient("filter-session.mjs", {e2e::torvikMcp().string(), hideFile.string(), server.string()},
                     e2e::environmentWith({{"HOME", home.path().string()}}));
  ASSERT_FALSE(output.empty());
  const json seen = json::parse(output);
  const json& direct = seen["direct"];
  const json& proxied = seen["proxied"];

  // tools/list lacks the hidden tool and nothing else changed.
  json expectedTools = json::array();
  for (const auto& tool : direct["tools"]) {
    if (tool["name"] != "echo") {
      expectedTools.push_back(tool);
    }
  }
  ASSERT_EQ(expectedTools.size() + 1, direct["tools"].size()) << "the reference server has an echo tool";
  EXPECT_EQ(proxied["tools"], expectedTools);

  EXPECT_EQ(direct["echo"]["result"]["content"][0]["text"], "Echo: hi");
  EXPECT_EQ(
      proxied["echo"],
      (json{{"error",
             {{"code", -32602}, {"message", "MCP error -32602: The tool echo is turned off in torvik."}}}}));

  for (const char* key : {"sum", "resources", "templates", "read", "prompts", "prompt", "ping", "longRun",
                          "notifications", "initialize"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(proxied[key], direct[key]);
  }
  EXPECT_GE(proxied["notifications"].size(), 3u) << "progress notifications passed through";

  // Edits of the hide file take effect on the next message.
  const json& afterShowing = seen["afterShowing"];
  EXPECT_EQ(afterShowing["tools"][0], "echo");
  EXPECT_EQ(afterShowing["echo"]["result"]["content"][0]["text"], "Echo: again");
  const json& afterHidingSum = seen["afterHidingSum"];
  EXPECT_EQ(std::count(afterHidingSum["tools"].begin(), afterHidingSum["tools"].end(), "get-sum"), 0);
  EXPECT_EQ(afterHidingSum["sum"]["error"]["message"],
            "MCP error -32602: The tool get-sum is turned off in torvik.");

  EXPECT_TRUE(e2e::leftoverDescendants(5s).empty()) << "a process was left behind";
}

} // namespace
} // namespace torvik::filter_proxy_sdk_test
