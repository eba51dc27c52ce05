/*
 * Checks that a transcript line decodes to the same result along two routes, a single pass and a
 * parser that builds the whole document. A table of valid and broken lines goes through
 * decodeDocument first, its verdict is pinned against the table, and decode is then compared with
 * it, on the whole string and on the line cut into small pieces. A second test looks at the
 * decoded members themselves. The PrintTo overload makes a mismatch readable in the failure
 * output.
 */
#include "usage/TranscriptLine.h"

#include <gtest/gtest.h>

namespace torvik::transcript_line_test {

// How a failed comparison shows a decoded line.
void PrintTo(const TranscriptLine& line, std::ostream* out) {
  *out << "timestamp " << line.timestamp.value_or("-") << (line.isAssistant ? ", assistant" : "");
  // An absent list prints nothing while an empty one still prints ", uses:", so a failure shows
  // which of the two was decoded.
  if (line.toolUses) {
    *out << ", uses:";
    for (const auto& use : *line.toolUses) {
      *out << " [" << use.name.value_or("-") << "]";
    }
  }
}

namespace {

// The text is spliced into the content array unchecked, so callers supply the commas between
// blocks and can also pass broken blocks on purpose.
std::string callLine(std::string_view middle) {
  return R"({"timestamp":"2025-06-01T09:00:00Z","message":{"role":"assistant","content":[)" +
         std::string(middle) + "]}}";
}

// The surrounding object adds one level to the brackets, so nested(100) is 101 levels deep. The
// brackets are balanced, which leaves depth as the sole reason to refuse such a line.
std::string nested(int depth) {
  return R"({"timestamp":"t","x":)" + std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']') + "}";
}

// The single pass must read every line exactly as the document parser does, whatever pieces
// the line comes in; `decodable` pins what the document parser makes of it.
TEST(TranscriptLine, SinglePassReadsLinesAsTheDocumentParserDoes) {
  const std::string use = R"({"type":"tool_use","name":"mcp__a__x"})";
  struct Case {
    const char* name;
    std::string line;
    bool decodable;
  };
  // The number rows straddle the largest double, about 1.8e308: 300 nines fit, while 400 nines and
  // 1e400 do not. The repeated-key rows check that a later value replaces an earlier one whole,
  // errors included: content [1] followed by a good list decodes, and the reverse order does not.
  const Case cases[] = {
      {"an MCP call", callLine(use), true},
      {"a call among other blocks",
       callLine(R"({"type":"text","text":"hi"},)" + use + R"(,{"type":"tool_use"})"), true},
      {"no members", "{}", true},
      {"a user's string content", R"({"message":{"role":"user","content":"use mcp__a__x"}})", false},
      {"null members count as absent", R"({"timestamp":null,"message":{"role":null,"content":null}})", true},
      {"the last of repeated keys counts: a string after a number",
       R"({"timestamp":1,"timestamp":"2025-06-01T09:00:00Z","message":{"content":[]}})", true},
      {"the last of repeated keys counts: null after an object",
       R"({"message":{"content":[{"type":"tool_use","name":"mcp__a__x"}]},"message":null})", true},
      {"the last of repeated keys counts: good content after bad",
       R"({"message":{"role":"assistant","content":[1],"content":[{"type":"tool_use","name":"mcp__a__x"}]}})",
       true},
      {"the last of repeated keys counts: bad content after good",
       R"({"message":{"role":"assistant","content":[{"type":"tool_use","name":"mcp__a__x"}],"content":[1]}})",
       false},
      {"the last of repeated keys counts: a message without content after one with it",
       R"({"message":{"role":"assistant","content":[{"type":"tool_use","name":"mcp__a__x"}]},"message":{"role":"assistant"}})",
       true},
      {"a repeated name in one block",
       callLine(R"({"type":"tool_use","name":"mcp__a__x","name":"mcp__b__y"})"), true},
      {"a block that is not an object", callLine(use + ",\"text\""), false},
      {"a block without a type", callLine(R"({"name":"mcp__a__x"})"), false},
      {"a name of another type", callLine(R"({"type":"tool_use","name":7})"), false},
      {"escaped key and values",
       R"({"timest\u0061mp":"2025-06-01T09:00:00Z","message":{"role":"assist\u0061nt",)"
       R"("content":[{"type":"tool\u005fuse","n\u0061me":"mcp__a__\u0078"}]}})",
       true},
      {"a name in another script", callLine(R"({"type":"tool_use","name":"mcp__сервер__工具"})"), true},
      {"escapes and other scripts elsewhere",
       callLine(R"({"type":"text","text":"\"q\" \\ \/ \b\f\n\r\t \u00e9 é 😀 \ud83d\ude00"},)" + use), true},
      {"numbers", R"({"a":[0,-0,12,-3.25,0.5,1e5,2E-3,1.5e+2],"message":{"content":[]}})", true},
      {"a number too large for a double", R"({"a":1e400})", false},
      {"an integer of 400 digits", R"({"a":)" + std::string(400, '9') + "}", false},
      {"an integer of 300 digits", R"({"a":)" + std::string(300, '9') + "}", true},
      {"a leading zero", R"({"a":01})", false},
      {"a bare minus", R"({"a":-})", false},
      {"a point without digits", R"({"a":1.})", false},
      {"a misspelled literal", R"({"a":nul})", false},
      {"literals", R"({"a":[true,false,null]})", true},
      {"a trailing comma", R"({"a":1,})", false},
      {"a trailing comma in an array", R"({"a":[1,]})", false},
      {"a missing colon", R"({"a" 1})", false},
      {"an unterminated string", R"({"a":"abc)", false},
      {"an unterminated object", R"({"a":1)", false},
      {"a tab inside a string", "{\"a\":\"x\ty\"}", false},
      {"a NUL inside a string", std::string("{\"a\":\"x\0y\"}", 10), false},
      {"an overlong encoding", "{\"a\":\"\xC0\x80\"}", false},
      {"an overlong three-byte encoding", "{\"a\":\"\xE0\x80\x80\"}", false},
      {"an overlong four-byte encoding", "{\"a\":\"\xF0\x80\x80\x80\"}", false},
      {"an encoded surrogate", "{\"a\":\"\xED\xA0\x80\"}", false},
      {"a code point above the last", "{\"a\":\"\xF4\x90\x80\x80\"}", false},
      {"a cut sequence", "{\"a\":\"\xE2\x82\"}", false},
      {"a stray continuation byte", "{\"a\":\"\x80\"}", false},
      {"a lone low surrogate", R"({"a":"\udc00"})", false},
      {"a high surrogate without its low one", R"({"a":"\ud800\u0041"})", false},
      {"an unknown escape", R"({"a":"\x"})", false},
      {"a short unicode escape", R"({"a":"\u12"})", false},
      {"spaces around everything, and a carriage return at the end", " {\t\"a\" : [ 1 , 2 ] , \"b\":{} }\r",
       true},
      {"something after the object", R"({"a":1} {})", false},
      {"an array at the top", "[1]", false},
      {"a byte order mark", "\xEF\xBB\xBF{\"message\":{\"content\":[]}}", true},
      {"nesting the single pass leaves to the document parser", nested(100), true},
      {"nesting beyond the parser's limit", nested(600), false},
      {"not JSON", "mcp__a__x", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reference = TranscriptLine::decodeDocument(c.line);
    // Pinning the document parser's verdict first keeps the comparison meaningful; without it both
    // routes could go wrong in the same way and still agree.
    EXPECT_EQ(reference.has_value(), c.decodable) << ::testing::PrintToString(reference);
    EXPECT_EQ(TranscriptLine::decode(c.line), reference);
    // Pieces of one byte put a boundary inside every escape, literal and multi-byte character; the
    // larger sizes move the cuts. With size 5, {"a":nul} arrives as {"a": and nul}, so the bad
    // literal starts a new piece.
    for (const std::size_t pieceSize : {1u, 2u, 5u, 17u}) {
      HistoryLines::Line pieces(c.line, pieceSize);
      EXPECT_EQ(TranscriptLine::decode(pieces), reference) << "in pieces of " << pieceSize;
    }
  }
}

// The "name" inside the Bash block's input must not replace the block's own name, and the text
// block must leave no entry although its text looks like a tool.
TEST(TranscriptLine, KeepsTheMembersTheReaderNeeds) {
  const auto line = TranscriptLine::decode(callLine(
      R"({"type":"text","text":"mcp__x"},{"type":"tool_use","name":"Bash","input":{"name":"mcp__y"}},)"
      R"({"type":"tool_use","name":null},{"type":"tool_use","name":"mcp__a__x"})"));
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->timestamp, "2025-06-01T09:00:00Z");
  EXPECT_TRUE(line->isAssistant);
  // Four blocks give three uses in their order of appearance; a null name keeps its place as an
  // entry without a name instead of dropping the use.
  EXPECT_EQ(line->toolUses, (std::vector<TranscriptLine::ToolUse>{{"Bash"}, {std::nullopt}, {"mcp__a__x"}}));
}

} // namespace
} // namespace torvik::transcript_line_test
