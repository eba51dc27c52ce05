// torvik-mcp filter between the official MCP client and the reference MCP server.
#include "TorvikMcpHarness.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace torvik::filter_proxy_sdk_test {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The client script runs its session once directly against the server and once through the filter,
// then prints both as one JSON object. Most expectations compare the two halves, so they do not
// depend on the server's exact answers.
TEST(FilterProxySdk, HidesAToolFromTheReferenceServerAndPassesEverythingElse) {
  e2e::becomeSubreaper();
  test::TempHome home;
  const auto hideFile =
      home.write(".local/share/torvik/filter/everything.json", "{\n  \"hide\": [\n    \"echo\"\n  ]\n}\n");
  const auto server = e2e::nodeModules() / "@modelcontextprotocol/server-everything/dist/index.js";
  const std::string output =
      e2e::runClient("filter-session.mjs", {e2e::torvikMcp().string(), hideFile.string(), server.string()},
                     e2e::environmentWith({{"HOME", home.path().string()}}));
  // Stops here when the client printed nothing, since parsing an empty text would throw and hide
  // the reason.
  ASSERT_FALSE(output.empty());
  const json seen = json::parse(output);
  const json& direct = seen["direct"];
  const json& proxied = seen["proxied"];

  // tools/list lacks the hidden tool and nothing else changed.
  json expectedTools = json::array();
  // The expected list is built from the server's own, whole entries and order included, so a
  // changed description or a moved tool fails the comparison.
  for (const auto& tool : direct["tools"]) {
    if (tool["name"] != "echo") {
      expectedTools.push_back(tool);
    }
  }
  // Without an echo tool the filter would have nothing to remove and the comparison below would
  // pass for no reason.
  ASSERT_EQ(expectedTools.size() + 1, direct["tools"].size()) << "the reference server has an echo tool";
  EXPECT_EQ(proxied["tools"], expectedTools);

  // The direct call has to succeed, so that the error on the other side can only come from the
  // filter.
  EXPECT_EQ(direct["echo"]["result"]["content"][0]["text"], "Echo: hi");
  // The client puts "MCP error -32602: " in front of the message. The filter itself sends only the
  // sentence after it.
  EXPECT_EQ(
      proxied["echo"],
      (json{{"error",
             {{"code", -32602}, {"message", "MCP error -32602: The tool echo is turned off in torvik."}}}}));

  for (const char* key : {"sum", "resources", "templates", "read", "prompts", "prompt", "ping", "longRun",
                          "notifications", "initialize"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(proxied[key], direct[key]);
  }
  // The comparison above would also hold if both sides had received nothing.
  EXPECT_GE(proxied["notifications"].size(), 3u) << "progress notifications passed through";

  // Edits of the hide file take effect on the next message.
  const json& afterShowing = seen["afterShowing"];
  // The tools are bare names here, not the objects of the first lists.
  EXPECT_EQ(afterShowing["tools"][0], "echo");
  EXPECT_EQ(afterShowing["echo"]["result"]["content"][0]["text"], "Echo: again");
  const json& afterHidingSum = seen["afterHidingSum"];
  EXPECT_EQ(std::count(afterHidingSum["tools"].begin(), afterHidingSum["tools"].end(), "get-sum"), 0);
  EXPECT_EQ(afterHidingSum["sum"]["error"]["message"],
            "MCP error -32602: The tool get-sum is turned off in torvik.");

  // Lines the strict reader refuses: calls to a tool that is not hidden reach the server, hidden
  // calls are refused, and none waits for the client's time-out.
  const json& strictRefused = seen["strictRefused"];
  EXPECT_EQ(strictRefused["loneSurrogate"], (json{{"text", "Echo: hi U+d83d"}}));
  // The echoed text itself names get-sum, which is hidden at this point. The call still passes, so
  // the tool's name decides and not a mention of it elsewhere in the line.
  EXPECT_EQ(strictRefused["deepArguments"], (json{{"text", "Echo: deep, unlike get-sum"}}));
  const json refusedSum = {
      {"error",
       {{"code", -32602}, {"message", "MCP error -32602: The tool get-sum is turned off in torvik."}}}};
  EXPECT_EQ(strictRefused["hiddenDeep"], refusedSum);
  EXPECT_EQ(strictRefused["hiddenLoneSurrogate"], refusedSum);

  EXPECT_TRUE(e2e::leftoverDescendants(5s).empty()) << "a process was left behind";
}

TEST(FilterProxySdk, HidesAToolFromAListTheStrictReaderRefusesAndKeepsTheRestAsWritten) {
  // The server writes descriptions cut inside an emoji, a bound beyond a double and a schema 600
  // deep, which the official client reads as any JavaScript program does.
  e2e::becomeSubreaper();
  test::TempHome home;
  const auto hideFile = home.write("hide.json", "{\n  \"hide\": [\n    \"echo\"\n  ]\n}\n");
  const std::string output =
      e2e::runClient("filter-tool-list.mjs",
                     {e2e::torvikMcp().string(), hideFile.string(), e2e::node(),
                      test::fixturePath("helper/servers/cut-descriptions.mjs").string()},
                     e2e::environmentWith({{"HOME", home.path().string()}}));
  ASSERT_FALSE(output.empty());
  const json seen = json::parse(output);

  // These are values as the client script reports them. A number too large for a double is read as
  // Infinity in JavaScript, and "undefined" marks a tool without that bound.
  const json add = {
      {"name", "add"}, {"description", "Adds two numbers U+d83e"}, {"maximum", "Infinity"}, {"depth", 0}};
  const json nest = {
      {"name", "nest"}, {"description", "Takes lists in lists"}, {"maximum", "undefined"}, {"depth", 600}};
  const json echo = {
      {"name", "echo"}, {"description", "Echoes the message U+d83d"}, {"maximum", "undefined"}, {"depth", 0}};
  // The hidden tool stands between the other two, so taking it out must leave both neighbours
  // whole and in order.
  EXPECT_EQ(seen["direct"], json::array({add, echo, nest})) << "the client takes the server's list";
  EXPECT_EQ(seen["proxied"], json::array({add, nest}))
      << "only the hidden tool is gone; the lone surrogate stays one, not U+FFFD";
  EXPECT_EQ(
      seen["echo"],
      (json{{"error",
             {{"code", -32602}, {"message", "MCP error -32602: The tool echo is turned off in torvik."}}}}));
  EXPECT_TRUE(e2e::leftoverDescendants(5s).empty()) << "a process was left behind";
}

TEST(FilterProxySdk, AnswersRawLinesNoReaderTakesAndPassesTheRestToTheReferenceServer) {
  e2e::becomeSubreaper();
  test::TempHome home;
  // Only get-sum is hidden, so calls to echo have to reach the server.
  const auto hideFile = home.write("hide.json", R"({"hide":["get-sum"]})");
  const auto server = e2e::nodeModules() / "@modelcontextprotocol/server-everything/dist/index.js";
  {
    // The proxy lives in a block of its own, so that it is destroyed before the check for leftover
    // processes.
    e2e::TestProcess proxy({e2e::torvikMcp().string(), "filter", "--hide-file", hideFile.string(), "--",
                            e2e::node(), server.string(), "stdio"},
                           e2e::environmentWith({{"HOME", home.path().string()}}));
    // The replies with these ids, in whatever order they come, passing over the server's
    // notifications; as raw text, since a reply may hold a lone surrogate that no strict reader takes.
    const auto repliesTo = [&proxy](const std::vector<std::string>& ids) {
      std::map<std::string, std::string> replies;
      while (replies.size() < ids.size()) {
        // The 20 s apply to each line, not to the whole wait. On a time-out or the end of output
        // the replies found so far are returned, and a missing one reads as an empty string that
        // fails its expectation.
        const auto line = proxy.readLine(20s);
        if (!line) {
          break;
        }
        for (const auto& id : ids) {
          // The comma or brace after the number keeps id 2 from matching 20 or 21.
          if (line->find("\"id\":" + id + ",") != std::string::npos ||
              line->find("\"id\":" + id + "}") != std::string::npos) {
            replies[id] = *line;
          }
        }
      }
      return replies;
    };
    ASSERT_TRUE(proxy.write(
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"raw","version":"1"}}})"
        "\n"
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
        "\n"));
    // The handshake has to be answered before any tool is called, as the protocol asks.
    EXPECT_NE(repliesTo({"1"})["1"].find("protocolVersion"), std::string::npos);

    // 600 arrays inside each other, deep enough that the strict reader refuses the line.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    // The first line names a hidden tool but is not JSON, the second calls a visible tool with
    // half of a surrogate pair, and the third calls the hidden tool with the deep value. All go
    // out in one write, so the filter has to judge each by itself.
    ASSERT_TRUE(proxy.write(
        "tools/call get-sum, but not JSON\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo","arguments":{"message":"hi \ud83d"}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"get-sum","arguments":{"a":1,"b":2,"x":)" +
        deep + "}}}\n"));
    // An id that cannot be read is answered with null, as JSON-RPC asks, so that reply is looked
    // up under the word null.
    auto replies = repliesTo({"null", "2", "3"});
    EXPECT_EQ(replies["null"],
              R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})")
        << "the line that no reader takes is answered by the filter, not the server";
    EXPECT_NE(replies["2"].find(R"("text":"Echo: hi \ud83d")"), std::string::npos) << "the server echoed it";
    EXPECT_EQ(
        replies["3"],
        R"({"error":{"code":-32602,"message":"The tool get-sum is turned off in torvik."},"id":3,"jsonrpc":"2.0"})");
    // With its input closed the server ends by itself, and its status 0 becomes the proxy's.
    proxy.closeInput();
    const auto ended = proxy.wait(10s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, 0);
  }
  EXPECT_TRUE(e2e::leftoverDescendants(5s).empty()) << "a process was left behind";
}

} // namespace
} // namespace torvik::filter_proxy_sdk_test
