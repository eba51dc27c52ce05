/*
 * Checks that JsonRpcLine keeps the exact text of floating-point ids when it parses a message or a
 * batch, and writes that text back when it encodes one. A double alone would lose it, turning 1.50
 * into 1.5.
 */
#include "helper/JsonRpcLine.h"

#include <gtest/gtest.h>

namespace torvik::json_rpc_line_test {
namespace {

TEST(JsonRpcLine, KeepsTheReceivedTextOfIdsReadAsFloatingPoint) {
  struct Case {
    const char* line;
    std::optional<std::string> top;
    std::map<std::size_t, std::string> items;
  };
  // In a batch, items is keyed by the position from 0: element 0 has an integer id and element 2
  // is an array, so only 1 and 3 appear. A nested id does not count, and of a repeated id the last
  // one does.
  const Case cases[] = {
      {R"({"id":1})", std::nullopt, {}},
      {R"({"id":"1.5"})", std::nullopt, {}},
      {R"({"id":1.50,"x":{"id":2.5}})", "1.50", {}},
      {R"({"id":1.0,"id":2.0E1})", "2.0E1", {}},
      {R"([{"id":1},{"a":[1.5],"id":3.25},[{"id":9.5}],{"id":-0.0}])",
       std::nullopt,
       {{1, "3.25"}, {3, "-0.0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = JsonRpcLine::parse(c.line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->top, c.top);
    EXPECT_EQ(parsed->items, c.items);
  }
}

TEST(JsonRpcLine, RefusesWhatIsNotAMessage) {
  // 1e400 is too large for a double.
  for (const char* line : {"", "42", "\"text\"", "{\"id\":1e400}", "{\"id\":1,}", "{} {}"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(JsonRpcLine::parse(line));
  }
}

TEST(JsonRpcLine, EncodesAMessageWithItsReceivedId) {
  // nlohmann::json sorts object keys, so id is written ahead of result.
  auto message = nlohmann::json::parse(R"({"result":{},"id":1.50})");
  EXPECT_EQ(JsonRpcLine::encodeMessage(message, std::string("1.50")), R"({"id":1.50,"result":{}})");
  auto onlyId = nlohmann::json::parse(R"({"id":2.5})");
  EXPECT_EQ(JsonRpcLine::encodeMessage(onlyId, std::string("2.50")), R"({"id":2.50})");
  auto integer = nlohmann::json::parse(R"({"id":3})");
  EXPECT_EQ(JsonRpcLine::encodeMessage(integer, std::string("ignored")), R"({"id":3})");
  EXPECT_EQ(JsonRpcLine::quoted("a/\"b\""), R"("a/\"b\"")");
}

} // namespace
} // namespace torvik::json_rpc_line_test
