/*
 * Checks the JSON-RPC messages an MCP client sends and how the answers are read. The tests follow
 * the course of a handshake: build a request, recognise its answer by id, validate initialize,
 * find another protocol version after a refusal, settle the version, then read the tools. They
 * work on JSON values alone, with no transport or process.
 */
#include "probe/MCPJSONRPC.h"

#include "platform/Json.h"

#include <gtest/gtest.h>

namespace torvik::mcpjsonrpc_test {
namespace {

using nlohmann::json;

// The expectation does not stop the test: bad text is reported and null is returned in its place.
json parsed(std::string_view text) {
  auto value = Json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(json());
}

TEST(MCPJSONRPC, BuildsTheThreeClientMessagesExactly) {
  // Both sides are compared as JSON values, so key order and white space play no part. The version
  // macro is joined into the literal at compile time.
  EXPECT_EQ(MCPJSONRPC::initializeRequest(1, "2024-11-05"),
            parsed(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05",
               "capabilities":{},"clientInfo":{"name":"torvik","version":")" TORVIK_VERSION R"("}}})"));
  EXPECT_EQ(MCPJSONRPC::toolsListRequest(2),
            parsed(R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})"));
  // A notification has no id, because no answer to it is expected.
  EXPECT_EQ(MCPJSONRPC::initializedNotification(),
            parsed(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
}

TEST(MCPJSONRPC, WritesCompactJSONAndOneLineFeed) {
  const std::string line = MCPJSONRPC::line(MCPJSONRPC::toolsListRequest(2));
  EXPECT_EQ(line.back(), '\n');
  // None of the strings in this message contains a space, so one found here could only come from
  // formatting.
  EXPECT_EQ(line.find(' '), std::string::npos);
  // The line feed marks the end of the message, so a second one would split it for a reader that
  // goes line by line.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

TEST(MCPJSONRPC, ClientVersionIsTheProjectVersion) {
  EXPECT_EQ(MCPJSONRPC::clientVersion(), TORVIK_VERSION);
}

TEST(MCPJSONRPC, RecognisesTheAnswerToARequest) {
  struct Case {
    const char* name;
    const char* message;
    int64_t expected;
    bool isResponse;
  };
  // Ids match across types: 1, 1.0 and "1" all answer request 1. An error whose id is absent or
  // null is credited to request 1 only, since a server that could not read the first message
  // cannot repeat its id. A result gets no such allowance, and an id of an unusable type such as
  // [1] does not count as absent.
  const Case cases[] = {
      {"numeric id", R"({"id":1,"result":{}})", 1, true},
      {"other numeric id", R"({"id":2,"result":{}})", 1, false},
      {"string id", R"({"id":"1","result":{}})", 1, true},
      {"string id of another request", R"({"id":"2","result":{}})", 1, false},
      {"fraction part of zero", R"({"id":1.0,"result":{}})", 1, true},
      {"no result and no error", R"({"id":1,"method":"ping"})", 1, false},
      {"error without id answers the first request", R"({"error":{"code":-32600}})", 1, true},
      {"error without id does not answer id 2", R"({"error":{"code":-32600}})", 2, false},
      {"error with null id", R"({"id":null,"error":{"code":-32600}})", 1, true},
      {"result without id", R"({"result":{}})", 1, false},
      {"id of another type", R"({"id":[1],"error":{}})", 1, false},
      {"not an object", R"([1])", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPJSONRPC::isResponse(parsed(c.message), c.expected), c.isResponse);
  }
}

TEST(MCPJSONRPC, ReadsErrorsWithoutAnId) {
  EXPECT_EQ(MCPJSONRPC::nullIDError(parsed(R"({"id":null,"error":{"message":"bad request"}})")),
            "bad request");
  // An error object without a message gets a fixed text.
  EXPECT_EQ(MCPJSONRPC::nullIDError(parsed(R"({"error":{"code":1}})")), "Error with no id");
  // An id that is present ties the error to a request, so it is not reported here.
  EXPECT_EQ(MCPJSONRPC::nullIDError(parsed(R"({"id":3,"error":{"message":"x"}})")), std::nullopt);
  EXPECT_EQ(MCPJSONRPC::nullIDError(parsed(R"({"error":"text"})")), std::nullopt);
}

TEST(MCPJSONRPC, ValidatesTheInitializeAnswer) {
  // Having the key is enough: a null result passes, and only an absent one is rejected. A return
  // of nullopt means the answer is accepted.
  EXPECT_EQ(MCPJSONRPC::validateInitializeResponse(parsed(R"({"id":1,"result":null})")), std::nullopt);
  const auto rejected =
      MCPJSONRPC::validateInitializeResponse(parsed(R"({"id":1,"error":{"message":"no way"}})"));
  ASSERT_TRUE(rejected);
  EXPECT_EQ(rejected->kind(), ProbeError::Kind::handshakeRejected);
  EXPECT_EQ(rejected->text(), "no way");
  const auto unnamed =
      MCPJSONRPC::validateInitializeResponse(parsed(R"({"id":1,"error":{"code":-1,"data":"why"}})"));
  ASSERT_TRUE(unnamed);
  // With no message to show, the text has to include the error's other content; its exact wording
  // is left open.
  EXPECT_NE(unnamed->text().find("why"), std::string::npos);
  const auto missing = MCPJSONRPC::validateInitializeResponse(parsed(R"({"id":1})"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text(), "Missing result in initialize response");
}

TEST(MCPJSONRPC, FindsAnotherVersionToRetryWith) {
  struct Case {
    const char* name;
    const char* answer;
    std::optional<std::string> version;
  };
  // The version already sent, 2024-11-05, is never offered again. Of several others the latest
  // wins, whatever their order in the list. The date may stand in the message or under any of the
  // data keys shown, and 2025-06-18T10:00:00Z is reduced to its date. A version inside a result is
  // no refusal, so it gives no retry.
  const Case cases[] = {
      {"latest of the listed others",
       R"({"error":{"message":"Unsupported","data":{"supported":["2025-03-26","2024-11-05","2025-06-18"]}}})",
       "2025-06-18"},
      {"date named in the message", R"({"error":{"message":"Please use 2025-06-18 instead"}})", "2025-06-18"},
      {"only the sent version",
       R"({"error":{"message":"only 2024-11-05","data":{"supported":"2024-11-05"}}})", std::nullopt},
      {"date with a time found by the text scan",
       R"({"error":{"message":"x","data":{"protocolVersion":"2025-06-18T10:00:00Z"}}})", "2025-06-18"},
      {"other keys of data", R"({"error":{"message":"x","data":{"supportedVersions":["2025-03-26"]}}})",
       "2025-03-26"},
      {"no error", R"({"result":{"protocolVersion":"2025-06-18"}})", std::nullopt},
      {"error that is not an object", R"({"error":"2025-06-18"})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MCPJSONRPC::retryVersion(parsed(c.answer), "2024-11-05"), c.version);
  }
}

TEST(MCPJSONRPC, TakesTheNegotiatedVersionOnlyWhenItIsADate) {
  EXPECT_EQ(
      MCPJSONRPC::negotiatedVersion(parsed(R"({"result":{"protocolVersion":"2025-06-18"}})"), "2024-11-05"),
      "2025-06-18");
  // Anything but a date falls back to the version that was sent, as does a result that is not an
  // object.
  EXPECT_EQ(MCPJSONRPC::negotiatedVersion(parsed(R"({"result":{"protocolVersion":"latest"}})"), "2024-11-05"),
            "2024-11-05");
  EXPECT_EQ(MCPJSONRPC::negotiatedVersion(parsed(R"({"result":1})"), "2024-11-05"), "2024-11-05");
}

TEST(MCPJSONRPC, ReadsTheToolList) {
  auto tools = MCPJSONRPC::parseTools(parsed(
      R"({"result":{"tools":[{"name":"echo","description":"Echoes"},{"description":"nameless"},{"name":"add"}]}})"));
  ASSERT_TRUE(tools);
  // The entry without a name is dropped and the others keep their order; a missing description
  // becomes empty.
  EXPECT_EQ(tools.value(), (std::vector<MCPToolInfo>{{"echo", "Echoes"}, {"add", ""}}));

  // An element that is not an object empties the whole list, "echo" included, yet the call still
  // succeeds.
  auto mixed = MCPJSONRPC::parseTools(parsed(R"({"result":{"tools":[{"name":"echo"},3]}})"));
  ASSERT_TRUE(mixed);
  EXPECT_TRUE(mixed.value().empty());

  auto none = MCPJSONRPC::parseTools(parsed(R"({"result":{}})"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none.value().empty());
}

TEST(MCPJSONRPC, ToolListFailuresAreProtocolErrors) {
  const auto error = MCPJSONRPC::parseTools(parsed(R"({"id":2,"error":{"message":"not allowed"}})"));
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().description({}), "Protocol error: not allowed");
  // An array in place of the result object counts as missing, whereas an object without tools, as
  // in the test before, is an empty list.
  const auto missing = MCPJSONRPC::parseTools(parsed(R"({"id":2,"result":[]})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().description({}), "Protocol error: tools/list missing result");
}

TEST(MCPJSONRPC, RendersStringsUnchanged) {
  // Keys lose their quotes and inner quotes are not escaped, so the text is for people to read and
  // is not valid JSON.
  EXPECT_EQ(MCPJSONRPC::render(parsed(R"({"a":"say \"hi\"","b":[1,true,null]})")),
            R"({a: say "hi", b: [1, true, null]})");
}

} // namespace
} // namespace torvik::mcpjsonrpc_test
