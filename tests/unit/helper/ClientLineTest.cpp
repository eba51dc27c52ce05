/*
 * Compares two readers of a client's JSON line, which pick out whether it is a batch and, for its
 * request objects, whether a tool is called, the tool's name and the id. One table holds lines on
 * which both must agree, a second those the strict reader refuses and the lenient one takes, and a
 * third what the lenient one must refuse too. The last test guards against recursion on deep
 * nesting.
 */
#include "helper/ClientLine.h"

#include <gtest/gtest.h>

namespace torvik::ClientLine {

// Readable failures: what was read, not the record's bytes.
void PrintTo(const Read& read, std::ostream* out) {
  *out << (read.batch ? "batch" : "single");
  // PrintToString keeps a missing tool or id apart from an empty one in the failure text.
  for (const auto& request : read.requests) {
    *out << " {callsTool " << request.callsTool << ", tool " << testing::PrintToString(request.tool)
         << ", id " << testing::PrintToString(request.id) << "}";
  }
}

} // namespace torvik::ClientLine

namespace torvik::client_line_test {
namespace {

using ClientLine::Read;
using ClientLine::Request;

// Builds the expected request for a tools/call. The id is JSON text, so a string id keeps its
// quotes: "a1" with them, 7 without. A call may lack a tool name and still count as a call.
Request call(std::optional<std::string> tool, std::optional<std::string> id) {
  return Request{true, std::move(tool), std::move(id)};
}

// Gives balanced empty arrays: nested(2) is [[]].
std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ClientLine, BothReadersReadWhatTheStrictOneTakesAlike) {
  struct Case {
    const char* name;
    std::string line;
    Read read;
  };
  // Ids and names are read only at their own level: a name beside params or deeper inside it is
  // not the tool. The last of repeated keys wins, so in the repeated key row id 2, name add and
  // method ping remain, which is no call although a tool is recorded. In a batch, elements that
  // are not objects are skipped without leaving a gap: five elements give two requests.
  const Case cases[] = {
      {"a call",
       R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"echo","arguments":{"name":"x"}}})",
       {false, {call("echo", "7")}}},
      {"spaces, escapes and a string id",
       " { \"id\" : \"a1\" , \"method\" : \"tools\\/call\" , \"params\" : { \"name\" : \"\\u0065cho\" } "
       "} ",
       {false, {call("echo", "\"a1\"")}}},
      {"keys written with escapes",
       R"({"\u0069d":1,"meth\u006fd":"tools/call","params":{"n\u0061me":"echo"}})",
       {false, {call("echo", "1")}}},
      {"a repeated key counts with its last value",
       R"({"id":1,"id":2,"method":"tools/call","params":{"name":"echo","name":"add"},"method":"ping"})",
       {false, {Request{false, "add", "2"}}}},
      {"a later params undoes the earlier one",
       R"({"id":1,"method":"tools/call","params":{"name":"echo"},"params":[]})",
       {false, {call(std::nullopt, "1")}}},
      {"a null id is no id",
       R"({"id":null,"method":"tools/call","params":{"name":"echo"}})",
       {false, {call("echo", std::nullopt)}}},
      {"a name outside params, a name that is no string",
       R"([{"id":1,"name":"echo","params":{"x":{"name":"echo"}}},{"id":2,"params":{"name":7}}])",
       {true, {Request{false, std::nullopt, "1"}, Request{false, std::nullopt, "2"}}}},
      {"a batch keeps its objects in order",
       R"([1,{"id":true},[{"id":3}],{"method":"tools/call"},"x"])",
       {true, {Request{false, std::nullopt, "true"}, call(std::nullopt, std::nullopt)}}},
      {"an empty batch", "[]", {true, {}}},
      {"an id that is an object",
       R"({"id":{"a":[1,2]},"method":"tools/call"})",
       {false, {call(std::nullopt, R"({"a":[1,2]})")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClientLine::strict(c.line), c.read);
    EXPECT_EQ(ClientLine::lenient(c.line), c.read);
  }
}

TEST(ClientLine, LenientReaderTakesWhatServersTakeAndTheStrictOneRefuses) {
  const std::string deep = nested(600);
  struct Case {
    const char* name;
    std::string line;
    std::optional<Read> read;
  };
  const Case cases[] = {
      {"a lone high surrogate in the arguments",
       R"({"id":1,"method":"tools/call","params":{"name":"echo","arguments":{"message":"hi \ud83d"}}})",
       Read{false, {call("echo", "1")}}},
      {"lone surrogates in the name read as U+FFFD",
       R"({"id":1,"method":"tools/call","params":{"name":"a\ud800\udc00\ud83d\u0041\udc00"}})",
       Read{false,
            {call("a\xF0\x90\x80\x80\xEF\xBF\xBD"
                  "A\xEF\xBF\xBD",
                  "1")}}},
      {"a high surrogate before an escape that is not a low one",
       R"({"id":1,"method":"tools/call","params":{"name":"\ud83d\n"}})",
       Read{false, {call("\xEF\xBF\xBD\n", "1")}}},
      {"arguments 600 deep",
       R"({"id":1,"method":"tools/call","params":{"name":"echo","arguments":{"x":)" + deep + "}}}",
       Read{false, {call("echo", "1")}}},
      {"a batch 600 deep", R"([{"id":1,"method":"tools/call","params":{"name":"echo","x":)" + deep + "}}]",
       Read{true, {call("echo", "1")}}},
      {"an id 600 deep, echoed as received", R"({"id":)" + deep + R"(,"method":"tools/call"})",
       Read{false, {call(std::nullopt, deep)}}},
      {"numbers beyond a double, NaN and Infinity",
       R"({"id":1e400,"method":"tools/call","params":{"name":"echo","a":[NaN,-Infinity,Infinity,-0.5e-999]}})",
       Read{false, {call("echo", "1e400")}}},
      {"control characters inside strings",
       "{\"id\":\"a\tb\",\"method\":\"tools/call\",\"params\":{\"name\":\"ec\x01ho\"}}",
       Read{false, {call("ec\x01ho", "\"a\\u0009b\"")}}},
      {"a value that is no message", R"("tools/call echo \ud83d")", Read{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Proves that the row belongs in this table; a line the strict reader took would belong in the
    // one above. The last row expects an empty Read, which differs from a refusal: the line is
    // valid JSON but holds no request.
    EXPECT_FALSE(ClientLine::strict(c.line));
    EXPECT_EQ(ClientLine::lenient(c.line), c.read);
  }
}

TEST(ClientLine, LenientReaderRefusesWhatIsNotOneJsonValue) {
  // Lenient does not mean loose syntax: cut-off input, bad escapes, trailing commas, comments,
  // unquoted keys, malformed numbers and anything after the first value are refused.
  const char* const lines[] = {
      "",
      "   ",
      "tools/call echo",
      R"({"id":1,"method":"tools/call","params":{"name":"echo"})",
      R"({"id":1,"method":"tools/call","params":{"name":"echo)",
      R"({"id":1,"method":"tools/call","params":{"name":"echo\)",
      R"({"id":1,"method":"tools/call","params":{"name":"\u00"}})",
      R"({"id":1,"method":"tools/call","params":{"name":"\x41"}})",
      R"({"id":1,"method":"tools/call"} {"id":2})",
      R"({"id":1,"method":"tools/call"}])",
      R"({"id":1,"method":"tools/call",})",
      R"({"id":1, // a comment
         "method":"tools/call"})",
      R"({'id':1,'method':'tools/call'})",
      R"({id:1})",
      R"({"id":01})",
      R"({"id":1.})",
      R"({"id":-})",
      R"({"id":1e})",
      R"({"id":-NaN})",
      R"({"id" 1})",
      R"({"id":1,,"method":"x"})",
      R"([1,])",
      R"({"id":1}x)",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(ClientLine::lenient(line));
  }
  // The length is given because the text is 8 bytes and the NUL is the ninth; without it the view
  // would stop at the NUL and the line would be valid.
  EXPECT_FALSE(ClientLine::lenient(std::string_view("{\"id\":1}\0", 9))) << "a NUL after the value";
  EXPECT_FALSE(ClientLine::lenient(std::string(100'000, '['))) << "never closed";
}

TEST(ClientLine, LenientReaderTakesAnyDepthWithoutExhaustingTheStack) {
  // Two million levels make four million brackets. A reader that called itself once per level
  // would overflow the stack here, so nesting has to be tracked without recursion.
  const std::string line =
      R"({"id":1,"method":"tools/call","params":{"name":"echo","arguments":)" + nested(2'000'000) + "}}";
  EXPECT_EQ(ClientLine::lenient(line), (Read{false, {call("echo", "1")}}));
}

} // namespace
} // namespace torvik::client_line_test
