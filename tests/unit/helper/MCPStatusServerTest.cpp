#include "helper/MCPStatusServer.h"

#include <gtest/gtest.h>

namespace torvik::mcp_status_server_test {
namespace {

using json = nlohmann::json;

MCPStatusServer serverWithoutStatus(int* loads = nullptr) {
  MCPStatusServer server;
  server.loadStatus = [loads] {
    if (loads != nullptr) {
      ++*loads;
    }
    return StatusLoadFailure::missing("/nowhere/status.json");
  };
  server.now = [] { return dateFromSecondsSince1970(1'800'000'000); };
  server.isRunning = [](const TorvikStatus&) { return false; };
  server.version = "9.8.7";
  server.askFolder = "/nowhere/asks";
  server.newID = [] { return std::string("00000000-0000-4000-8000-000000000000"); };
  return server;
}

std::string result(const std::string& id, const std::string& body) {
  return "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"result\":" + body + "}";
}

std::string error(const std::string& id, int code, const std::string& message) {
  return "{\"error\":{\"code\":" + std::to_string(code) + ",\"message\":" + json(message).dump() +
         "},\"id\":" + id + ",\"jsonrpc\":\"2.0\"}";
}

TEST(MCPStatusServer, AnswersRawLinesWithExactReplies) {
  const std::string parseError = error("null", -32700, "Parse error");
  struct Case {
    const char* name;
    std::string line;
    std::optional<std::string> reply;
  };
  const Case cases[] = {
      {"empty", "", std::nullopt},
      {"spaces only", "   \t ", std::nullopt},
      {"carriage return only", "\r", std::nullopt},
      {"not JSON", "{\"id\":1,", parseError},
      {"empty array", "[]", parseError},
      {"a batch", R"([{"id":1,"method":"ping"},{"id":2,"method":"ping"}])", parseError},
      {"a bare number", "42", parseError},
      {"a bare string", "\"ping\"", parseError},
      {"a number out of range", R"({"id":1e999,"method":"ping"})", parseError},
      {"comments are not JSON", "{\"id\":1,\"method\":\"ping\"} // hi", parseError},
      {"no method", R"({"id":1})", std::nullopt},
      {"method not text", R"({"id":1,"method":7})", std::nullopt},
      {"null id: a notification", R"({"id":null,"method":"tools/list"})", std::nullopt},
      {"no id: a notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
      {"unknown notification", R"({"method":"whatever"})", std::nullopt},
      {"ping", R"({"jsonrpc":"2.0","id":1,"method":"ping"})", result("1", "{}")},
      {"trimmed line", " \t{\"id\":1,\"method\":\"ping\"}\r", result("1", "{}")},
      {"text id", R"({"id":"a/b","method":"ping"})", result("\"a/b\"", "{}")},
      {"object id", R"({"id":{"k":[1,"x"]},"method":"ping"})", result("{\"k\":[1,\"x\"]}", "{}")},
      {"integer id beyond 2^53", R"({"id":9007199254740993,"method":"ping"})",
       result("9007199254740993", "{}")},
      {"largest unsigned id", R"({"id":18446744073709551615,"method":"ping"})",
       result("18446744073709551615", "{}")},
      {"id beyond 64 bits", R"({"id":123456789012345678901234567890,"method":"ping"})",
       result("123456789012345678901234567890", "{}")},
      {"fractional id", R"({"id":1.50,"method":"ping"})", result("1.50", "{}")},
      {"false id", R"({"id":false,"method":"ping"})", result("false", "{}")},
      {"params ignored when not an object", R"({"id":1,"method":"ping","params":[1]})", result("1", "{}")},
      {"resources", R"({"id":2,"method":"resources/list"})", result("2", "{\"resources\":[]}")},
      {"prompts", R"({"id":3,"method":"prompts/list","params":null})", result("3", "{\"prompts\":[]}")},
      {"unknown method", R"({"id":4,"method":"resources/read"})",
       error("4", -32601, "Method not found: resources/read")},
      {"methods are case-sensitive", R"({"id":5,"method":"Ping"})",
       error("5", -32601, "Method not found: Ping")},
      {"unknown tool", R"({"id":6,"method":"tools/call","params":{"name":"rm_rf"}})",
       error("6", -32602, "Unknown tool: rm_rf")},
      {"tool call without params", R"({"id":7,"method":"tools/call"})", error("7", -32602, "Unknown tool: ")},
      {"tool name not text", R"({"id":8,"method":"tools/call","params":{"name":["torvik_status"]}})",
       error("8", -32602, "Unknown tool: ")},
      {"torvik_server without a name", R"({"id":9,"method":"tools/call","params":{"name":"torvik_server"}})",
       result(
           "9",
           R"({"content":[{"text":"Pass the server's name, e.g. {\"name\": \"firecrawl\"}.","type":"text"}],"isError":false})")},
  };
  const MCPStatusServer server = serverWithoutStatus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server.handle(c.line), c.reply);
  }
}

TEST(MCPStatusServer, NegotiatesTheProtocolVersion) {
  struct Case {
    const char* params;
    const char* version;
  };
  const Case cases[] = {
      {R"({"protocolVersion":"2025-03-26"})", "2025-03-26"},
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05"},
      {R"({"protocolVersion":"2025-06-18"})", "2025-06-18"},
      {R"({"protocolVersion":"2099-01-01"})", "2025-06-18"},
      {R"({"protocolVersion":20250326})", "2025-06-18"},
      {"{}", "2025-06-18"},
  };
  const MCPStatusServer server = serverWithoutStatus();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    const auto reply =
        server.handle(std::string(R"({"id":1,"method":"initialize","params":)") + c.params + "}");
    ASSERT_TRUE(reply);
    const json expected = {
        {"jsonrpc", "2.0"},
        {"id", 1},
        {"result",
         {{"protocolVersion", c.version},
          {"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"serverInfo", {{"name", "torvik"}, {"title", "torvik"}, {"version", "9.8.7"}}},
          {"instructions", std::string(MCPStatusServer::instructions())}}},
    };
    EXPECT_EQ(json::parse(*reply), expected);
  }
  EXPECT_EQ(MCPStatusServer::instructions().substr(0, 40), "torvik is a desktop tray app that checks");
}

TEST(MCPStatusServer, RemembersTheClientOfTheLatestInitializeWithAnId) {
  const MCPStatusServer server = serverWithoutStatus();
  const MCPStatusServer copy = server;
  server.handle(R"({"id":1,"method":"initialize","params":{"clientInfo":{"name":"claude-code"}}})");
  EXPECT_EQ(copy.session->client, std::optional<std::string>("claude-code")) << "copies share the session";
  server.handle(R"({"method":"initialize","params":{"clientInfo":{"name":"other"}}})");
  EXPECT_EQ(server.session->client, std::optional<std::string>("claude-code"))
      << "a notification changes nothing";
  server.handle(R"({"id":2,"method":"initialize","params":{"clientInfo":{"name":5}}})");
  EXPECT_FALSE(server.session->client);
  server.handle(R"({"id":3,"method":"initialize","params":{"clientInfo":{"name":"cursor"}}})");
  server.handle(R"({"id":4,"method":"initialize"})");
  EXPECT_FALSE(server.session->client);
}

TEST(MCPStatusServer, ListsTheFiveToolsInOrder) {
  const MCPStatusServer server = serverWithoutStatus();
  const auto reply = server.handle(R"({"id":1,"method":"tools/list"})");
  ASSERT_TRUE(reply);
  const json tools = json::parse(*reply)["result"]["tools"];
  ASSERT_EQ(tools.size(), 5u);
  const char* names[] = {"torvik_status", "torvik_problems", "torvik_server", "torvik_switches",
                         "torvik_ask"};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(tools[i]["name"], names[i]);
    EXPECT_EQ(tools[i].size(), 5u);
    EXPECT_EQ(tools[i]["inputSchema"]["type"], "object");
    EXPECT_EQ(tools[i]["inputSchema"]["additionalProperties"], false);
    EXPECT_EQ(tools[i]["annotations"]["readOnlyHint"], i < 4);
    EXPECT_EQ(tools[i]["annotations"]["idempotentHint"], true);
    EXPECT_EQ(tools[i]["annotations"]["openWorldHint"], false);
    EXPECT_EQ(tools[i]["annotations"].contains("destructiveHint"), i == 4);
  }
  EXPECT_EQ(tools[2]["inputSchema"]["required"], json::array({"name"}));
  const json& ask = tools[4]["inputSchema"];
  EXPECT_EQ(ask["required"], json::array({"server", "action", "reason"}));
  EXPECT_EQ(ask["properties"]["action"]["enum"],
            json::array({"hide_tool", "show_tool", "turn_off", "turn_on"}));
  EXPECT_EQ(ask["properties"]["reason"]["maxLength"], 200);
  EXPECT_TRUE(ask["properties"]["reason"]["maxLength"].is_number_integer());
  EXPECT_EQ(tools[4]["title"], "Ask the user in torvik");
}

TEST(MCPStatusServer, AnswersToolsWithoutAHandshake) {
  int loads = 0;
  const MCPStatusServer server = serverWithoutStatus(&loads);
  const auto reply =
      server.handle(R"({"id":1,"method":"tools/call","params":{"name":"torvik_status","arguments":7}})");
  ASSERT_TRUE(reply);
  const json parsed = json::parse(*reply);
  EXPECT_EQ(parsed["result"]["isError"], false);
  EXPECT_EQ(parsed["result"]["content"][0]["type"], "text");
  EXPECT_EQ(loads, 1);
  server.handle(R"({"id":2,"method":"tools/call","params":{"name":"torvik_problems"}})");
  EXPECT_EQ(loads, 2) << "every call reads the status afresh";
}

TEST(MCPStatusServer, RepliesThatCannotBeSerializedBecomeTheInternalError) {
  EXPECT_EQ(MCPStatusServer::line(json{{"text", std::string("bad \xFF")}}),
            R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error"}})");
  EXPECT_EQ(MCPStatusServer::encodeError(-32600, "Message too long (over 1 MB)", {nullptr, std::nullopt}),
            error("null", -32600, "Message too long (over 1 MB)"));
}

} // namespace
} // namespace torvik::mcp_status_server_test
