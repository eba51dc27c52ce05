/*
 * Tests the decisions made on each line between an MCP client and its server, given a set of
 * hidden tool names. HideFileText turns the hide file into that set and back. Client lines go
 * through fromClient, which forwards the line, drops it or answers it in place of the server.
 * Server lines go through fromServer, which returns the line to pass on, or changedFromServer,
 * which returns a value only when something was removed. Many cases come in pairs, one that a
 * strict JSON reader accepts and one that it refuses but more lenient readers take, because hiding
 * has to hold for both.
 */
#include "helper/ToolFilterCore.h"

#include "platform/Json.h"

#include <gtest/gtest.h>

namespace torvik::ToolFilterCore {

// Readable failures: the action and its reply, not the record's bytes.
void PrintTo(const ClientAction& action, std::ostream* out) {
  // The array is indexed by the numeric value of action.kind, so its order must follow that of the
  // enumerators. The function sits in ClientAction's own namespace because GoogleTest finds
  // PrintTo by argument-dependent lookup.
  const char* const kinds[] = {"forward", "drop", "reply"};
  *out << kinds[static_cast<int>(action.kind)] << (action.text.empty() ? "" : " ") << action.text;
}

} // namespace torvik::ToolFilterCore

namespace torvik::tool_filter_core_test {
namespace {

using ToolFilterCore::ClientAction;
using ToolFilterCore::ToolNames;

const ToolNames kHidden{"echo"};

// Builds the expected reply with its keys in alphabetical order, as the comparison is on text.
// Both arguments are pasted in as raw JSON: a string id must bring its own quotes, and a quote
// inside a tool name must already be escaped.
std::string refusal(const std::string& id, const std::string& tool) {
  return "{\"error\":{\"code\":-32602,\"message\":\"The tool " + tool +
         " is turned off in torvik.\"},\"id\":" + id + ",\"jsonrpc\":\"2.0\"}";
}

TEST(ToolFilterCore, ReadsHideFilesAndRefusesWhatIsNotOne) {
  struct Case {
    const char* name;
    std::optional<std::string_view> text;
    // nullopt means that the text is no hide file, while an empty set means a valid file that
    // hides nothing. Callers can tell the two apart, so the table must as well.
    std::optional<ToolNames> hidden;
  };
  // A wrong type for the whole "hide" value refuses the file, but a wrong element inside the list
  // is merely skipped. So [1,"","a","a",null] gives the set {"a"}, and the unknown key "x" does no
  // harm.
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"empty text", "", std::nullopt},
      {"not JSON", "hide: [echo]", std::nullopt},
      {"top-level array", "[\"echo\"]", std::nullopt},
      {"empty object", "{}", std::nullopt},
      {"hide is a string", "{\"hide\":\"echo\"}", std::nullopt},
      {"hide is an object", "{\"hide\":{}}", std::nullopt},
      {"comments are not JSON", "{\"hide\":[] // none\n}", std::nullopt},
      {"empty list", "{\"hide\":[]}", ToolNames{}},
      {"skips non-strings, empties and duplicates", "{\"hide\":[1,\"\",\"a\",\"a\",null],\"x\":2}",
       ToolNames{"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HideFileText::parsedHidden(c.text), c.hidden);
  }
}

TEST(ToolFilterCore, WritesHideFilesSortedWithSlashesUnescaped) {
  EXPECT_EQ(HideFileText::fileText({}), "{\n  \"hide\": []\n}\n");
  // Counted out: 2 bytes for the opening brace and newline, 13 for the indented "hide" line, 2 for
  // the closing brace and newline.
  EXPECT_EQ(HideFileText::fileText({}).size(), 17u);
  // The expected order is by bytes, not by language: the accented name starts with 0xC3 and so
  // comes after "zeta", whose first byte is 0x7A. It is also written as plain UTF-8 rather than as
  // an escape.
  const ToolNames names{"zeta", "a/b", "quote\"d", "\xC3\xA9t\xC3\xA9"};
  const std::string text = HideFileText::fileText(names);
  EXPECT_EQ(text, "{\n  \"hide\": [\n    \"a/b\",\n    \"quote\\\"d\",\n    \"zeta\",\n    "
                  "\"\xC3\xA9t\xC3\xA9\"\n  ]\n}\n");
  // Reading the text back must give the same set, which shows that the escaped quote and the bare
  // slash survive the round trip.
  EXPECT_EQ(HideFileText::parsedHidden(text), names);
}

TEST(ToolFilterCore, RefusesCallsToHiddenToolsAndForwardsEverythingElse) {
  struct Case {
    const char* name;
    std::string line;
    ToolNames hidden;
    ClientAction action;
  };
  // A refusal repeats the id as it was received. 9007199254740993 is 2^53 + 1, which a double
  // would round to 9007199254740992, and the client could not match that reply to its request.
  // Without an id, or with a null one, there is no request to answer, so a hidden call is dropped
  // silently. In a batch one hidden call refuses the whole line: ids 1 and 2 are both answered
  // with the hidden tool's name, while the number 3 and the message without an id get no answer.
  const Case cases[] = {
      {"numeric id", R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"echo"}})", kHidden,
       ClientAction::reply(refusal("7", "echo"))},
      {"string id", R"({"jsonrpc":"2.0","id":"a/1","method":"tools/call","params":{"name":"echo"}})", kHidden,
       ClientAction::reply(refusal("\"a/1\"", "echo"))},
      {"integer id beyond 2^53 stays exact",
       R"({"id":9007199254740993,"method":"tools/call","params":{"name":"echo"}})", kHidden,
       ClientAction::reply(refusal("9007199254740993", "echo"))},
      {"id beyond 64 bits echoed as received",
       R"({"id":123456789012345678901234567890,"method":"tools/call","params":{"name":"echo"}})", kHidden,
       ClientAction::reply(refusal("123456789012345678901234567890", "echo"))},
      {"escaped slash in the method", R"({"id":1,"method":"tools\/call","params":{"name":"echo"}})", kHidden,
       ClientAction::reply(refusal("1", "echo"))},
      {"method and name spelled with escapes",
       R"({"id":1,"method":"tools\u002fcall","params":{"name":"\u0065cho"}})", kHidden,
       ClientAction::reply(refusal("1", "echo"))},
      {"name with an escaped slash", R"({"id":1,"method":"tools/call","params":{"name":"a\/b"}})",
       ToolNames{"a/b"}, ClientAction::reply(refusal("1", "a/b"))},
      {"name holding a quote", R"({"id":1,"method":"tools/call","params":{"name":"say \"hi\""}})",
       ToolNames{"say \"hi\""}, ClientAction::reply(refusal("1", "say \\\"hi\\\""))},
      {"null id is dropped", R"({"id":null,"method":"tools/call","params":{"name":"echo"}})", kHidden,
       ClientAction::drop()},
      {"no id is dropped", R"({"method":"tools/call","params":{"name":"echo"}})", kHidden,
       ClientAction::drop()},
      {"another tool", R"({"id":1,"method":"tools/call","params":{"name":"add"}})", kHidden,
       ClientAction::forward()},
      {"a lone surrogate that spells a hidden name as U+FFFD",
       R"({"id":6,"method":"tools/call","params":{"name":"a\ud800"}})", ToolNames{"a\xEF\xBF\xBD"},
       ClientAction::reply(refusal("6", "a\xEF\xBF\xBD"))},
      {"nothing hidden",
       R"({"id":1,"method":"tools/call","params":{"name":"echo"}})",
       {},
       ClientAction::forward()},
      {"not JSON", "{\"id\":1,", kHidden, ClientAction::forward()},
      {"not JSON, naming a hidden call", "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"echo\"",
       kHidden, ClientAction::reply(std::string(ToolFilterCore::kParseError))},
      {"empty line", "", kHidden, ClientAction::forward()},
      {"params not an object", R"({"id":1,"method":"tools/call","params":["echo"]})", kHidden,
       ClientAction::forward()},
      {"batch with a hidden call refuses every request in it",
       R"([{"id":1,"method":"tools/list"},{"id":2,"method":"tools/call","params":{"name":"echo"}},3,{"method":"x"}])",
       kHidden, ClientAction::reply("[" + refusal("1", "echo") + "," + refusal("2", "echo") + "]")},
      {"batch names its first hidden call",
       R"([{"id":1,"method":"tools/call","params":{"name":"b"}},{"id":2,"method":"tools/call","params":{"name":"a"}}])",
       ToolNames{"a", "b"}, ClientAction::reply("[" + refusal("1", "b") + "," + refusal("2", "b") + "]")},
      {"batch of notifications only", R"([{"method":"tools/call","params":{"name":"echo"}}])", kHidden,
       ClientAction::drop()},
      {"batch without hidden calls", R"([{"id":1,"method":"tools/list"}])", kHidden, ClientAction::forward()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison covers the kind and the reply text together, so a refusal with the wrong id
    // or tool name fails as well.
    EXPECT_EQ(ToolFilterCore::fromClient(c.line, c.hidden), c.action);
  }
}

TEST(ToolFilterCore, DecidesOnLinesTheStrictReaderRefusesAsServersReadThem) {
  // Servers' own JSON readers take lines that the strict reader refuses (deep nesting, a lone
  // surrogate escape, a number too large for a double): such a line is a hidden call to them, or
  // a call that must reach them. What no reader takes is answered, never passed on.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // The name is unusual enough to be looked for as plain text, which matters below for lines that
  // cannot be parsed.
  const ToolNames hidden{"get-sum"};
  const std::string parseError(ToolFilterCore::kParseError);
  struct Case {
    const char* name;
    std::string line;
    ClientAction action;
  };
  // When a lenient reader can take the line, params.name decides: the second case carries
  // "get-sum" in an unrelated key "x" and is still forwarded, since it calls "echo". When no
  // reader can take it, the mere mention of a hidden name is enough for a parse error, as with
  // "tools/call get-sum", while "tools/call echo" goes through. The id 1e400 is too large for a
  // double, so it can be repeated correctly only as text.
  const Case cases[] = {
      {"a lone surrogate in a call to a tool that is not hidden",
       R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"echo","arguments":{"message":"\ud83d"}}})",
       ClientAction::forward()},
      {"600-deep arguments of a call to a tool that is not hidden",
       R"({"id":4,"method":"tools/call","params":{"name":"echo","arguments":{"x":)" + deep +
           "}},\"x\":\"get-sum\"}",
       ClientAction::forward()},
      {"600-deep arguments of a hidden call",
       R"({"id":5,"method":"tools/call","params":{"name":"get-sum","arguments":{"x":)" + deep + "}}}",
       ClientAction::reply(refusal("5", "get-sum"))},
      {"a lone surrogate in a hidden call",
       R"({"id":"s","method":"tools/call","params":{"name":"get-sum","arguments":{"a":"\udc00"}}})",
       ClientAction::reply(refusal("\"s\"", "get-sum"))},
      {"an id beyond a double in a hidden call",
       R"({"id":1e400,"method":"tools/call","params":{"name":"get-sum"}})",
       ClientAction::reply(refusal("1e400", "get-sum"))},
      {"a batch nested deeply",
       R"([{"id":7,"method":"ping","x":)" + deep +
           R"(},{"id":8,"method":"tools/call","params":{"name":"get-sum"}}])",
       ClientAction::reply("[" + refusal("7", "get-sum") + "," + refusal("8", "get-sum") + "]")},
      {"a hidden notification", R"({"method":"tools/call","params":{"name":"get-sum","x":"\ud83d"}})",
       ClientAction::drop()},
      {"JSON that is not a message", R"("tools/call get-sum \ud83d")", ClientAction::forward()},
      {"a line that is not JSON", "tools/call get-sum", ClientAction::reply(parseError)},
      {"a call cut short", R"({"id":9,"method":"tools/call","params":{"name":"get-sum")",
       ClientAction::reply(parseError)},
      {"a call with more after it", R"({"id":9,"method":"tools/call","params":{"name":"echo"}} get-sum)",
       ClientAction::reply(parseError)},
      {"not JSON and naming no hidden tool", "tools/call echo", ClientAction::forward()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the first 100 characters are printed on failure, because the nested lines hold 1,200
    // brackets.
    EXPECT_EQ(ToolFilterCore::fromClient(c.line, hidden), c.action) << c.line.substr(0, 100);
  }
}

TEST(ToolFilterCore, RemovesHiddenToolsFromServerToolLists) {
  // The hidden tool comes first and other fields surround the list, so the test sees both the
  // removal and what happens to the rest of the message.
  const std::string list =
      R"({"jsonrpc":"2.0","id":1,"result":{"tools":[{"name":"echo","description":"a/b"},{"name":"add"}],"nextCursor":"c"}})";
  const auto rewritten = ToolFilterCore::fromServer(list, kHidden);
  // A line that the strict reader accepts is written anew, so its keys come out sorted: "id"
  // before "jsonrpc", and "nextCursor" before "tools". Clients must not depend on the server's key
  // order here.
  EXPECT_EQ(rewritten, R"({"id":1,"jsonrpc":"2.0","result":{"nextCursor":"c","tools":[{"name":"add"}]}})");

  struct Case {
    const char* name;
    std::string line;
  };
  // None of these lines may be rewritten, not even into equivalent JSON. The last case would lose
  // its spacing if the line were parsed and written again without need.
  const Case unchanged[] = {
      {"nothing hidden in it", R"({"id":1,"result":{"tools":[{"name":"add"}]}})"},
      {"a notification", R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})"},
      {"not JSON", R"({"result":{"tools":)"},
      {"a tool that is not an object", R"({"id":1,"result":{"tools":[{"name":"echo"},"add"]}})"},
      {"tools outside result", R"({"id":1,"tools":[{"name":"echo"}]})"},
      {"spacing kept", "{ \"id\" : 1 , \"result\" : { \"content\" : [ ] } }"},
  };
  for (const auto& c : unchanged) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToolFilterCore::fromServer(c.line, kHidden), c.line);
    // fromServer returns the same text whether or not it looked inside, so this second check is
    // needed to show that no change was reported.
    EXPECT_FALSE(ToolFilterCore::changedFromServer(c.line, kHidden));
  }
  // With an empty set the list that was rewritten above comes back in its original key order.
  EXPECT_EQ(ToolFilterCore::fromServer(list, {}), list);
}

TEST(ToolFilterCore, CutsHiddenToolsOutOfListsTheStrictReaderRefusesKeepingEveryOtherByte) {
  // An agent's reader takes these lines, which the strict reader refuses, and would list the
  // hidden tool: only its element goes, with one comma; escapes, numbers and spacing stay.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  struct Case {
    const char* name;
    std::string line;
    std::string filtered;
  };
  const Case cases[] = {
      {"a description cut inside an emoji",
       R"({"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"add","description":"Adds \ud83d"},{"name":"echo","description":"Echoes \ud83d"}]}})",
       R"({"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"add","description":"Adds \ud83d"}]}})"},
      {"a number beyond a double",
       R"({"id":3,"result":{"tools":[{"name":"echo","inputSchema":{"maximum":1e400}},{"name":"add","inputSchema":{"maximum":1E400,"x":1.50}}]}})",
       R"({"id":3,"result":{"tools":[{"name":"add","inputSchema":{"maximum":1E400,"x":1.50}}]}})"},
      {"a schema nested deeper than 512",
       R"({"id":4,"result":{"tools":[{"name":"deep","inputSchema":{"x":)" + deep +
           R"(}},{"name":"echo","inputSchema":{"x":)" + deep + "}}]}}",
       R"({"id":4,"result":{"tools":[{"name":"deep","inputSchema":{"x":)" + deep + "}}]}}"},
      {"NaN and Infinity, with the server's spacing",
       R"({ "id" : 5 , "result" : { "tools" : [ {"name":"echo","inputSchema":{"default":NaN}} , {"name":"add","annotations":{"x":-Infinity}} ] , "nextCursor" : "c\/d" } })",
       R"({ "id" : 5 , "result" : { "tools" : [ {"name":"add","annotations":{"x":-Infinity}} ] , "nextCursor" : "c\/d" } })"},
      {"a raw control character",
       "{\"id\":6,\"result\":{\"tools\":[{\"name\":\"add\",\"description\":\"a\tb\"},{\"name\":\"echo\","
       "\"description\":\"bell\x07\"},{\"name\":\"sub\"}]}}",
       "{\"id\":6,\"result\":{\"tools\":[{\"name\":\"add\",\"description\":\"a\tb\"},{\"name\":\"sub\"}]}}"},
      {"a hidden name written with escapes",
       R"({"id":7,"result":{"tools":[{"name":"\u0065cho","description":"\udc00"}]}})",
       R"({"id":7,"result":{"tools":[]}})"},
      {"bytes that are not UTF-8 stay as they came",
       "{\"id\":8,\"result\":{\"tools\":[{\"name\":\"add\",\"description\":\"\xFF "
       "\\ud83d\"},{\"name\":\"echo\"}]}}",
       "{\"id\":8,\"result\":{\"tools\":[{\"name\":\"add\",\"description\":\"\xFF \\ud83d\"}]}}"},
      {"a batch of responses",
       R"([{"id":9,"result":{"tools":[{"name":"echo"}]}},{"id":10,"result":{"tools":[{"name":"add","description":"\ud83d"},{"name":"echo"}]}}])",
       R"([{"id":9,"result":{"tools":[]}},{"id":10,"result":{"tools":[{"name":"add","description":"\ud83d"}]}}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Guards the table itself: if the strict reader accepted one of these lines, the case would no
    // longer test the byte-preserving cut.
    EXPECT_FALSE(Json::parseContainer(c.line)) << "the strict reader refuses it";
    EXPECT_EQ(ToolFilterCore::changedFromServer(c.line, kHidden), c.filtered);
  }

  // The lenient reading has limits too. A missing brace, an unknown escape such as \q or a second
  // value after the first makes the line unreadable, and then it is left alone even though "echo"
  // stands in it. The filtered field is unused in this table.
  const Case unchanged[] = {
      {"no reader takes it: cut short", R"({"id":1,"result":{"tools":[{"name":"echo","x":"\ud83d"}]})", ""},
      {"no reader takes it: a bad escape", R"({"id":1,"result":{"tools":[{"name":"echo","x":"\q"}]}})", ""},
      {"no reader takes it: more after the value", R"({"id":1,"result":{"tools":[{"name":"echo"}]}} NaN)",
       ""},
      {"nothing hidden in it", R"({"id":1,"result":{"tools":[{"name":"add","x":NaN}]}})", ""},
      {"a tool that is not an object", R"({"id":1,"result":{"tools":[{"name":"echo"},"\ud83d"]}})", ""},
  };
  for (const auto& c : unchanged) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToolFilterCore::changedFromServer(c.line, kHidden), std::nullopt);
  }
}

TEST(ToolFilterCore, SeesAToolsKeyWrittenWithEscapes) {
  // "tool\u0073" is the key "tools": a quick check for the literal word alone would miss it.
  const std::string escapedKey = R"({"id":1,"result":{"tool\u0073":[{"name":"echo"},{"name":"add"}]}})";
  // The key comes back as plain "tools" because the strict reader accepts this line and it is
  // written anew.
  EXPECT_EQ(ToolFilterCore::fromServer(escapedKey, kHidden),
            R"({"id":1,"result":{"tools":[{"name":"add"}]}})");
  // The same for a name: the escape is decoded before the comparison, and the list that loses its
  // only tool stays as [] instead of disappearing.
  const std::string escapedName = R"({"id":1,"result":{"tools":[{"name":"\u0065cho"}]}})";
  EXPECT_EQ(ToolFilterCore::fromServer(escapedName, kHidden), R"({"id":1,"result":{"tools":[]}})");
}

TEST(ToolFilterCore, RewritesBatchesOfResponsesItemByItem) {
  // The batch mixes a list with a hidden tool, a result without tools, a bare number and a list
  // with nothing hidden. Only the first may change; the id 2.50 must not turn into 2.5, and the 7
  // must keep its place.
  const std::string batch =
      R"([{"id":1,"result":{"tools":[{"name":"echo"}]}},{"id":2.50,"result":{}},7,{"id":3,"result":{"tools":[{"name":"x"}]}}])";
  EXPECT_EQ(
      ToolFilterCore::fromServer(batch, kHidden),
      R"([{"id":1,"result":{"tools":[]}},{"id":2.50,"result":{}},7,{"id":3,"result":{"tools":[{"name":"x"}]}}])");
  // If no item changes, the whole batch is returned as it came.
  const std::string untouched = R"([{"id":1,"result":{"tools":[{"name":"x"}]}}])";
  EXPECT_EQ(ToolFilterCore::fromServer(untouched, kHidden), untouched);
}

} // namespace
} // namespace torvik::tool_filter_core_test
