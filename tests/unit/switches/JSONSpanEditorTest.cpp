/*
 * Pins the editor's exact output on small hand-written texts, mostly in tables that pair an input
 * with the full expected text. The order goes from reading (what is accepted, where spans begin,
 * how keys are looked up) to inserts and removals, then to cuts that can be put back byte for
 * byte, and last to errors and the indentation helpers. An empty path stands for the top-level
 * value throughout. The tests share no state, and the expected strings are the specification: a
 * changed space or comma in one of them is a change in behaviour.
 */
#include "switches/JSONSpanEditor.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::json_span_editor_test {
namespace {

using JSONSpanEditor::EditError;
using JSONSpanEditor::Path;

// With an empty innermost text the deepest array is empty; with "1" there is a value one level
// below it. The depth limit tells the two apart: 256 arrays are accepted when the last is empty
// and refused when it contains a value.
std::string nested(int depth, const std::string& innermost) {
  return std::string(static_cast<std::size_t>(depth), '[') + innermost +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Checks both entry points on the same texts: parse must succeed exactly where unreadFrom finds
// nothing to report.
TEST(JSONSpanEditor, AcceptsWhatAgentsWriteAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"plain object", R"({"a": 1})", true},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", true},
      {"comments between tokens", "// top\n{ /* k */ \"a\" /* c */ : // v\n 1 /* e */ }", true},
      {"trailing commas", R"({"a": [1, 2,], "b": {"c": 3,},})", true},
      {"top-level scalar", "  42  ", true},
      {"unvalidated run", R"({"a": tru, "b": 0x1F, "c": :1})", true},
      {"unclosed block comment ends the text", "{} /* open", true},
      {"line comment at the end", "{} // end", true},
      {"escapes and surrogate pairs", R"(["\u00e9\ud83d\ude00\n\"\\\/"])", true},
      {"256 nested, innermost empty", nested(256, ""), true},
      {"257 nested", nested(257, ""), false},
      {"256 nested around a value", nested(256, "1"), false},
      {"empty text", "", false},
      {"only comments", "// nothing\n/* here */", false},
      {"text after the value", R"({"a": 1} x)", false},
      {"two values", "{} {}", false},
      {"unterminated object", R"({"a": 1)", false},
      {"empty element first", "[,1]", false},
      {"empty element inside", "[1,,2]", false},
      {"two trailing commas", R"({"a": 1,,})", false},
      {"key without quotes", "{a: 1}", false},
      {"missing colon", R"({"a" 1})", false},
      {"raw line feed in a string", "[\"a\nb\"]", false},
      {"backslash before a line feed", "[\"a\\\nb\"]", false},
      {"raw tab in a string", "[\"a\tb\"]", false},
      {"unknown escape", R"(["\x41"])", false},
      {"short unicode escape", R"(["\u12"])", false},
      {"lone high surrogate", R"(["\ud83d"])", false},
      {"lone low surrogate", R"(["\ude00"])", false},
      {"unterminated string", R"(["abc)", false},
      {"comment that does not close itself", "/*/ {} ", false},
      {"a lone slash", "{} /", false},
      {"not UTF-8", "[\"\xFF\"]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JSONSpanEditor::parse(c.text).has_value(), c.accepted);
    EXPECT_EQ(JSONSpanEditor::unreadFrom(c.text).has_value(), !c.accepted);
  }
  // Where the reader stops: at what it does not take, or at the end of a text that ends too soon.
  EXPECT_EQ(JSONSpanEditor::unreadFrom(R"({"a": 1} x)"), 9u);
  // The comma is missing after 1. The reader skips the line feed and the space at 7 and 8 and
  // stops at the quote at 9, where it needed a comma or a brace.
  EXPECT_EQ(JSONSpanEditor::unreadFrom("{\"a\": 1\n \"b\": 2}"), 9u);
  // The text has 7 characters, so the position is one past the last of them.
  EXPECT_EQ(JSONSpanEditor::unreadFrom(R"({"a": 1)"), 7u);
  // A raw line feed is reported where it stands, at 3, not at the start of its string.
  EXPECT_EQ(JSONSpanEditor::unreadFrom("[\"a\nb\"]"), 3u);
  // Here the position is 4, the opening quote, although the byte that is not UTF-8 comes after it.
  EXPECT_EQ(JSONSpanEditor::unreadFrom("[1,\n\"\xFF\"]"), 4u);
}

TEST(JSONSpanEditor, SpansCountCodePointsAndDecodeStrings) {
  // The mark, "é" (2 bytes) and the emoji (4 bytes) are one position each.
  const std::string text = "\xEF\xBB\xBF{\"\xC3\xA9\": \"\xF0\x9F\x98\x80\\u00e9\", \"k\": [1, x]}";
  const auto root = JSONSpanEditor::parse(text);
  ASSERT_TRUE(root);
  // The byte-order mark occupies position 0, so the object begins at 1.
  EXPECT_EQ(root->start, 1u);
  // An end is one past the last character: the closing brace is at 29.
  EXPECT_EQ(root->end, 30u);
  ASSERT_EQ(root->members.size(), 2u);
  const auto& first = root->members[0];
  EXPECT_EQ(first.key, "\xC3\xA9");
  // A key's start is its opening quote, while the key itself is stored decoded and without quotes.
  EXPECT_EQ(first.keyStart, 2u);
  EXPECT_EQ(first.value.kind, JSONSpan::Kind::string);
  EXPECT_EQ(first.value.text, "\xF0\x9F\x98\x80\xC3\xA9");
  EXPECT_EQ(first.value.start, 7u);
  // Escapes are measured as written. The value covers two quotes, one emoji and the six characters
  // of the escape, nine positions from 7, so it ends at 16 although its decoded text has two
  // characters.
  EXPECT_EQ(first.value.end, 16u);
  const JSONSpan* list = root->value({"k"});
  ASSERT_TRUE(list && list->isArray());
  ASSERT_EQ(list->elements.size(), 2u);
  // An unquoted x is kept as a value of kind other, with its position, and not refused.
  EXPECT_EQ(list->elements[1].kind, JSONSpan::Kind::other);
  EXPECT_EQ(list->elements[1].start, 27u);
}

TEST(JSONSpanEditor, LookupsTakeTheFirstMemberOfAKey) {
  const auto root = JSONSpanEditor::parse(R"({"a": {"b": 1}, "a": {"b": 2}, "s": "x"})");
  ASSERT_TRUE(root);
  // The 1 inside the first "a" is at position 12. The second "a" is not consulted, so edits and
  // lookups by path agree on which member they mean.
  EXPECT_EQ(root->value({"a", "b"})->start, 12u);
  // An empty path returns the span itself, not a copy; the addresses are compared.
  EXPECT_EQ(root->value({}), &*root);
  // A path that runs on through a string finds nothing, even when the string's text equals the
  // next key.
  EXPECT_EQ(root->value({"s", "x"}), nullptr);
  EXPECT_EQ(root->value({"z"}), nullptr);
  EXPECT_EQ(root->members[2].value.member("x"), nullptr);
  // Keys come in file order with duplicates kept, so a caller can see members that a lookup by
  // path would not reach.
  EXPECT_EQ(JSONSpanEditor::memberKeys(R"({"a": 1, "b": {}, "a": 2})", {}),
            (std::vector<std::string>{"a", "b", "a"}));
  // A path to something other than an object gives no list, just as unreadable text does below.
  // That differs from an empty list, which would mean an object without members.
  EXPECT_EQ(JSONSpanEditor::memberKeys(R"({"a": 1})", {"a"}), std::nullopt);
  EXPECT_EQ(JSONSpanEditor::memberKeys("{", {}), std::nullopt);
}

// Shared by the insert, removal and append tables; expected is the whole text, not only the
// changed part.
struct EditCase {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(JSONSpanEditor, InsertsAfterTheLastMemberInTheFilesOwnLayout) {
  // The new member copies the way the last one is set: on its own line with the same indentation
  // and line break, or after a comma and a space where the last one shares its line. The comma
  // goes straight after the old value, so a comment that followed 1 ends up after 2. A trailing
  // comma is repeated. An empty object opens over several lines if the text has a line feed
  // anywhere, and a comment inside it is lost.
  const std::vector<EditCase> cases = {
      {"one line", R"({"a": 1})", R"({"a": 1, "c": 2})"},
      {"two spaces", "{\n  \"a\": 1\n}", "{\n  \"a\": 1,\n  \"c\": 2\n}"},
      {"tab", "{\n\t\"a\": 1\n}", "{\n\t\"a\": 1,\n\t\"c\": 2\n}"},
      {"CRLF", "{\r\n  \"a\": 1\r\n}", "{\r\n  \"a\": 1,\r\n  \"c\": 2\r\n}"},
      {"trailing comma", "{\n  \"a\": 1,\n}", "{\n  \"a\": 1,\n  \"c\": 2,\n}"},
      {"comment after the last value", "{\n  \"a\": 1 // one\n}", "{\n  \"a\": 1,\n  \"c\": 2 // one\n}"},
      {"last member shares its line", "{\n  \"x\": 0, \"a\": 1\n}", "{\n  \"x\": 0, \"a\": 1, \"c\": 2\n}"},
      {"empty, one line", "{}", R"({"c": 2})"},
      {"empty, text has a line feed", "{}\n", "{\n  \"c\": 2\n}\n"},
      {"empty with a comment inside", "{ /* none */ }", R"({"c": 2})"},
      {"byte-order mark kept", "\xEF\xBB\xBF{\"a\": 1}", "\xEF\xBB\xBF{\"a\": 1, \"c\": 2}"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = JSONSpanEditor::insertMember(c.text, {}, "c", "2");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, c.expected);
  }
  // A nested empty object takes the indentation of its line plus the file's unit.
  EXPECT_EQ(*JSONSpanEditor::insertMember("{\n  \"mcpServers\": {}\n}", {"mcpServers"}, "c", "1"),
            "{\n  \"mcpServers\": {\n    \"c\": 1\n  }\n}");
  // The unit is found to be one tab. The object's line has one tab, so the member gets two, the
  // closing brace gets one, and the new breaks are CRLF like the rest.
  EXPECT_EQ(*JSONSpanEditor::insertMember("{\r\n\t\"m\": {}\r\n}", {"m"}, "c", "1"),
            "{\r\n\t\"m\": {\r\n\t\t\"c\": 1\r\n\t}\r\n}");
}

// Covers how the two neighbours decide the place when they are present, not given, or named but no
// longer in the object.
TEST(JSONSpanEditor, PlacedInsertsStandNextToTheRecordedNeighbours) {
  const std::string text = "{\n  \"a\": 1,\n  \"b\": 2\n}";
  const std::string between = "{\n  \"a\": 1,\n  \"n\": 0,\n  \"b\": 2\n}";
  const std::string first = "{\n  \"n\": 0,\n  \"a\": 1,\n  \"b\": 2\n}";
  const std::string last = "{\n  \"a\": 1,\n  \"b\": 2,\n  \"n\": 0\n}";
  struct Case {
    const char* name;
    std::optional<std::string> after;
    std::optional<std::string> before;
    std::string expected;
  };
  // The neighbour before which the member goes is looked at first. If it is there, it decides,
  // whatever the other says. If it is not given, the member goes last, even when the other is "a"
  // and "b" follows. If it is named but gone, the member goes right after the other neighbour,
  // first when none was given, and last when that one is gone too.
  const std::vector<Case> cases = {
      {"before b, after absent", std::nullopt, "b", between},
      {"after a and before b", "a", "b", between},
      {"before absent, after a", "a", std::nullopt, last},
      {"before absent, after missing", "zz", std::nullopt, last},
      {"before a, after missing", "zz", "a", first},
      {"before b, after b (not adjacent)", "b", "b", between},
      {"before missing, after a", "a", "zz", between},
      {"before missing, after absent", std::nullopt, "zz", first},
      {"before missing, after missing", "yy", "zz", last},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = JSONSpanEditor::insertMember(text, {}, "n", "0", c.after, c.before);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, c.expected);
  }
  // On one line the new member brings its own comma and a space, with no line break.
  EXPECT_EQ(*JSONSpanEditor::insertMember(R"({"a": 1, "b": 2})", {}, "n", "0", std::nullopt, "a"),
            R"({"n": 0, "a": 1, "b": 2})");
  // Neighbours do not matter in an empty object; the insert still succeeds.
  EXPECT_EQ(*JSONSpanEditor::insertMember("{}", {}, "n", "0", std::nullopt, "zz"), R"({"n": 0})");
}

/// Removes the member "b" from each case's text; the result must be the expected text and parse.
void expectRemovalsOfB(const std::vector<EditCase>& cases) {
  // The result is parsed again as well, so a wrong expected string that is not valid JSON is
  // caught too.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = JSONSpanEditor::removeMember(c.text, {}, "b");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, c.expected);
    EXPECT_TRUE(JSONSpanEditor::parse(result->text));
  }
}

TEST(JSONSpanEditor, RemovesAMemberWithItsCommaAndKeepsTheComments) {
  // One comma has to go with the member: its own if it has one, otherwise the one before it. When
  // "b" is last without a trailing comma, "a" loses its comma; when "b" has a trailing comma, "a"
  // keeps the one it has. Comments on the lines around it stay, but those between the key and the
  // comma of a first member go with it. Removing the only member empties the object to "{}"
  // together with its comments.
  const std::vector<EditCase> cases = {
      {"middle", "{\n  \"a\": 1,\n  \"b\": 2,\n  \"c\": 3\n}", "{\n  \"a\": 1,\n  \"c\": 3\n}"},
      {"only member", "{\n  \"b\": 2\n}", "{}"},
      {"only member with comments", "{ /* x */ \"b\": 2 // y\n}", "{}"},
      {"first of two", "{\n  \"b\": 2,\n  \"c\": 3\n}", "{\n  \"c\": 3\n}"},
      {"last of two", "{\n  \"a\": 1,\n  \"b\": 2\n}", "{\n  \"a\": 1\n}"},
      {"comment after the value stays", "{\n  \"a\": 1,\n  \"b\": 2, // about b\n  \"c\": 3\n}",
       "{\n  \"a\": 1, // about b\n  \"c\": 3\n}"},
      {"comment after the first value stays", "{\n  \"b\": 2, // about b\n  \"c\": 3\n}",
       "{\n  // about b\n  \"c\": 3\n}"},
      {"comment line above, not last", "{\n  \"a\": 1,\n  // about b\n  \"b\": 2,\n  \"c\": 3\n}",
       "{\n  \"a\": 1,\n  // about b\n  \"c\": 3\n}"},
      {"comment line above, last", "{\n  \"a\": 1,\n  // about b\n  \"b\": 2\n}",
       "{\n  \"a\": 1\n  // about b\n}"},
      {"CRLF comment line above, last", "{\r\n  \"a\": 1,\r\n  // about b\r\n  \"b\": 2\r\n}",
       "{\r\n  \"a\": 1\r\n  // about b\r\n}"},
      {"block comment, trailing comma", R"({"a": 1, /* x */ "b": 2,})", R"({"a": 1, /* x */})"},
      {"line comment, trailing comma", "{\n  \"a\": 1, // first\n  \"b\": 2,\n}",
       "{\n  \"a\": 1, // first\n}"},
      {"comment line above, trailing comma", "{\n  \"a\": 1,\n  // about b\n  \"b\": 2,\n}",
       "{\n  \"a\": 1,\n  // about b\n}"},
      {"first of several without a comma", R"({"b": 2 /* c */ , "c": 3})", R"({"c": 3})"},
      {"comment between value and comma", "{\"a\": 1, /* x */ \"b\": 2 /* y */, \"c\": 3}",
       "{\"a\": 1 /* y */, \"c\": 3}"},
  };
  expectRemovalsOfB(cases);
  // Only the first of two equal keys is removed; the second then becomes the one a lookup finds.
  EXPECT_EQ(JSONSpanEditor::removeMember(R"({"b": 1, "b": 2})", {}, "b")->text, R"({"b": 2})");
  // The value is returned with its inner comment, line feeds and indentation, so it can be written
  // back unchanged.
  EXPECT_EQ(JSONSpanEditor::removeMember("{\n  \"b\": {\n    \"x\": [1, 2] // k\n  }\n}", {}, "b")->valueText,
            "{\n    \"x\": [1, 2] // k\n  }");
}

// In the first case the comma after 1 goes but the line feed after the note stays, giving the
// brace a line of its own. The carriage return case shows that a lone one is not relied on to end
// a comment: the line feed before it is kept. In the last case the comma on its own line goes with
// "b", since "a" still has one to serve as the trailing comma.
TEST(JSONSpanEditor, RemovalNeverPullsABraceOrMemberIntoALineComment) {
  // When the removed member's line also holds the closing brace or the next member, cutting at
  // the comment's line break would move them into the comment.
  const std::vector<EditCase> cases = {
      {"last, brace on its line", "{\"a\": 1, // note\n  \"b\": 2}", "{\"a\": 1 // note\n}"},
      {"not last, next member on its line", "{\"a\": 1, // note\n  \"b\": 2, \"c\": 3}",
       "{\"a\": 1, // note\n \"c\": 3}"},
      {"comment line above, next on its line", "{\n  \"a\": 1,\n  // about b\n  \"b\": 2, \"c\": 3\n}",
       "{\n  \"a\": 1,\n  // about b\n \"c\": 3\n}"},
      {"brace after a lone carriage return", "{\"a\": 1, // note\n\"b\": 2, \r}", "{\"a\": 1, // note\n \r}"},
      {"a trailing comma never joins the comment", "{\n  \"a\": 1,\n  // about b\n  \"b\": 2\n  ,\n}",
       "{\n  \"a\": 1,\n  // about b\n}"},
  };
  expectRemovalsOfB(cases);
}

/// The text an edit made, or nothing when it was refused.
std::optional<std::string> textOf(const JSONSpanEditor::Edited& edited) {
  return edited ? std::optional(*edited) : std::nullopt;
}

// Cuts the member, compares the pieces, then puts them back and expects the original text byte for
// byte. The round trip is what shows that the pieces lose nothing.
TEST(JSONSpanEditor, CutsAMemberWithTheLinesItStandsOnAndPutsThemBack) {
  // The pieces are the text up to the value (lead), what follows the value and its comma (trail),
  // and what stood between a value and its comma. toComma is absent when the member had no comma
  // of its own, and previousToComma when no member came before it. Present but empty means that
  // the comma followed its value directly.
  struct Case {
    const char* name;
    std::string text;
    std::string key;
    std::optional<std::string> without; ///< nothing: the member does not stand on lines of its own
    std::string lead;
    std::string trail;
    std::optional<std::string> toComma = std::nullopt;
    std::optional<std::string> previousToComma = std::nullopt;
  };
  // Has a blank line, comment lines above members, comments after values and one after the last
  // member. Each of these must go with the right member or stay behind.
  const std::string servers = "{\n  \"s\": {\n    \"a\": {\"c\": 1}, // a\n\n    // docs, token in env\n"
                              "    \"docs\": {\n      \"c\": 2 // inside\n    }, // after docs\n"
                              "    /* z */\n    \"z\": {\"c\": 3} // last\n    // end\n  }\n}\n";
  // Blank and comment lines directly above a member go with it, as does a comment after it on its
  // line. For "docs" that is the blank line and the token comment, but not the note after "a". If
  // the member has no comma of its own, the one before it is taken, and what stood before that
  // comma stays. Objects written on one line can be cut as well. Refused are a member that shares
  // a line in an object of several lines, a closing brace on its line, and a comma placed on
  // another line than the value before it.
  const std::vector<Case> cases = {
      {"between two, with the blank and comment lines above it and the comment after it", servers, "docs",
       "{\n  \"s\": {\n    \"a\": {\"c\": 1}, // a\n    /* z */\n    \"z\": {\"c\": 3} // last\n    // end\n "
       " }\n}\n",
       "\n    // docs, token in env\n    \"docs\": ", " // after docs\n", "", ""},
      {"the first, after the object's opening line", servers, "a",
       "{\n  \"s\": {\n\n    // docs, token in env\n    \"docs\": {\n      \"c\": 2 // inside\n    }, // "
       "after "
       "docs\n    /* z */\n    \"z\": {\"c\": 3} // last\n    // end\n  }\n}\n",
       "    \"a\": ", " // a\n", ""},
      {"the last, taking the comma of the one before", servers, "z",
       "{\n  \"s\": {\n    \"a\": {\"c\": 1}, // a\n\n    // docs, token in env\n    \"docs\": {\n      "
       "\"c\": 2 "
       "// inside\n    } // after docs\n    // end\n  }\n}\n",
       "    /* z */\n    \"z\": ", " // last\n", std::nullopt, ""},
      {"carriage returns", "{\r\n\t\"a\": 1,\r\n\t\"b\": 2\r\n}", "b", "{\r\n\t\"a\": 1\r\n}",
       "\t\"b\": ", "\r\n", std::nullopt, ""},
      {"the only one", "{\"s\": {\n  \"a\": 1 // one\n}}", "a", "{\"s\": {\n}}", "  \"a\": ", " // one\n"},
      {"the last on one line, taking the comma before it", R"({"a": 1, "b": 2 })", "b", R"({"a": 1 })",
       " \"b\": ", "", std::nullopt, ""},
      {"the first on one line, with the comma after it", R"({"a": 1, "b": 2})", "a", R"({ "b": 2})",
       "\"a\": ", "", ""},
      {"in the middle of one line, with a comment before its key", R"({"a": 1, /* b */ "b": 2, "c": 3})", "b",
       R"({"a": 1, "c": 3})", " /* b */ \"b\": ", "", "", ""},
      {"in the middle of one line, with a blank before its comma", R"({"a": 1,"b": 2 , "c": 3})", "b",
       R"({"a": 1, "c": 3})", "\"b\": ", "", " ", ""},
      {"sharing its line", "{\n  \"a\": 1, \"b\": 2\n}", "b", std::nullopt, "", ""},
      {"a blank before its comma", "{\n  \"a\": 1 ,\n  \"b\": 2\n}", "a", "{\n  \"b\": 2\n}",
       "  \"a\": ", "\n", " "},
      {"a comment before its comma", "{\n  \"a\": 1 /* local */ , // a, b\n  \"b\": 2\n}", "a",
       "{\n  \"b\": 2\n}", "  \"a\": ", " // a, b\n", " /* local */ "},
      {"a last one after a comma apart: what stood before that comma stays", "{\n  \"a\": 1 ,\n  \"b\": 2\n}",
       "b", "{\n  \"a\": 1 \n}", "  \"b\": ", "\n", std::nullopt, " "},
      {"a comment before its key on its line", "{\n  \"a\": 1,\n  /* b */ \"b\": 2,\n  \"c\": 3\n}", "b",
       "{\n  \"a\": 1,\n  \"c\": 3\n}", "  /* b */ \"b\": ", "\n", "", ""},
      {"the last, taking its trailing comma", "{\n  \"a\": 1,\n  \"b\": 2, // b\n}", "b", "{\n  \"a\": 1,\n}",
       "  \"b\": ", " // b\n", "", ""},
      {"the only one, with a trailing comma", "{\"s\": {\n  \"a\": 1,\n},\n}", "a", "{\"s\": {\n},\n}",
       "  \"a\": ", "\n", ""},
      {"a trailing comma apart from its value", "{\n  \"a\": 1,\n  \"b\": 2 ,\n}", "b", "{\n  \"a\": 1,\n}",
       "  \"b\": ", "\n", " ", ""},
      {"its comma on the next line", "{\n  \"a\": 1\n  ,\n  \"b\": 2\n}", "a", std::nullopt, "", ""},
      {"a last one after a comma on the next line", "{\n  \"a\": 1\n  ,\n  \"b\": 2\n}", "b", std::nullopt,
       "", ""},
      {"the closing brace on its line", "{\n  \"a\": 1,\n  \"b\": 2}", "b", std::nullopt, "", ""},
      {"a comma leading the line", "{\n  \"a\": 1\n  , \"b\": 2\n}", "b", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<JSONSpan> root = JSONSpanEditor::parse(c.text);
    ASSERT_TRUE(root);
    // Texts with an "s" key keep the tested object under it, the others at the top level. A new
    // case must not use "s" for anything else.
    const Path path = c.text.find("\"s\"") != std::string::npos ? Path{"s"} : Path{};
    // Root must come from this same text, since its positions are used to cut it.
    const std::optional<JSONSpanEditor::MemberCut> cut =
        JSONSpanEditor::cutMemberLines(c.text, *root, path, c.key);
    // Has to stop the case on a mismatch, because the lines below read both optionals.
    ASSERT_EQ(cut.has_value(), c.without.has_value());
    if (!cut) {
      continue;
    }
    EXPECT_EQ(cut->text, *c.without);
    EXPECT_EQ(cut->lead, c.lead);
    EXPECT_EQ(cut->trail, c.trail);
    EXPECT_EQ(cut->toComma, c.toComma);
    EXPECT_EQ(cut->previousToComma, c.previousToComma);
    // The neighbours are taken from the text before the cut, while the member is still in the
    // list. The key must be there, or the step to the next key would go past the end.
    const std::vector<std::string> keys = *JSONSpanEditor::memberKeys(c.text, path);
    const auto at = std::find(keys.begin(), keys.end(), c.key);
    const std::optional<std::string> after =
        at == keys.begin() ? std::nullopt : std::optional(*std::prev(at));
    const std::optional<std::string> before =
        std::next(at) == keys.end() ? std::nullopt : std::optional(*std::next(at));
    // An absent toComma and an empty one both become an empty string here, so the flag at the end
    // tells whether the member had a comma of its own. Without it, a last member with a trailing
    // comma could not be told from one without.
    EXPECT_EQ(textOf(JSONSpanEditor::putMemberLines(
                  cut->text, path, {cut->lead, cut->valueText, cut->toComma.value_or(""), cut->trail},
                  {after, before, cut->previousToComma.value_or(""), cut->toComma.has_value()})),
              std::optional<std::string>(c.text));
  }
}

TEST(JSONSpanEditor, LinesGoBackOnlyAtTheStartOfALineBetweenNeighbours) {
  const std::string text = "{\n  \"a\": 1,\n  \"b\": 2\n}";
  // Puts the same line, "x" with the value 0, into different texts, so that only the place and the
  // stretch before the previous comma vary.
  const auto put = [&](std::string_view into, std::optional<std::string> after,
                       std::optional<std::string> before, std::string_view afterToComma = "") {
    return JSONSpanEditor::putMemberLines(into, {}, {"  \"x\": ", "0", "", "\n"},
                                          {std::move(after), std::move(before), afterToComma});
  };
  // As the first member, the line goes right after the opening brace's line and gets a comma,
  // because "a" follows.
  EXPECT_EQ(textOf(put(text, std::nullopt, "a")),
            std::optional<std::string>("{\n  \"x\": 0,\n  \"a\": 1,\n  \"b\": 2\n}"));
  // As the last member it gets no comma itself; "b" receives one instead.
  EXPECT_EQ(textOf(put(text, "b", std::nullopt)),
            std::optional<std::string>("{\n  \"a\": 1,\n  \"b\": 2,\n  \"x\": 0\n}"));
  // The empty object is accepted because its closing brace starts a line. The same object written
  // as "{}" is refused further down.
  EXPECT_EQ(textOf(put("{\n}", std::nullopt, std::nullopt)), std::optional<std::string>("{\n  \"x\": 0\n}"));
  // After a last member with a trailing comma, it takes one too; the member that lost its comma
  // gets it back after what stood before it.
  EXPECT_EQ(textOf(put("{\n  \"a\": 1,\n  \"b\": 2,\n}", "b", std::nullopt)),
            std::optional<std::string>("{\n  \"a\": 1,\n  \"b\": 2,\n  \"x\": 0,\n}"));
  EXPECT_EQ(textOf(put("{\n  \"a\": 1 /* one */ // a\n}", "a", std::nullopt, " /* one */ ")),
            std::optional<std::string>("{\n  \"a\": 1 /* one */ ,// a\n  \"x\": 0\n}"));
  // Cut with what stood before its comma: it goes back with it.
  EXPECT_EQ(textOf(JSONSpanEditor::putMemberLines(text, {}, {"  \"x\": ", "0", " ", " // x\n"},
                                                  {std::nullopt, "a"})),
            std::optional<std::string>("{\n  \"x\": 0 , // x\n  \"a\": 1,\n  \"b\": 2\n}"));
  // Neighbours that are not neighbours, a last member that is not last, a place inside a line, what
  // stood before a comma that does not stand there or would put the comma inside a comment.
  for (const auto& [after, before] :
       std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
           {"b", "a"}, {std::nullopt, "b"}, {"a", std::nullopt}, {"q", "b"}}) {
    // In turn: the wrong order, "b" named as the first member, "a" named as the last, and a
    // neighbour that is not in the object. A refusal is wanted here, not a guess at the nearest
    // place, unlike insertMember.
    EXPECT_FALSE(put(text, after, before));
  }
  // The neighbours are right, but there is no line start between them where a whole line could go.
  EXPECT_FALSE(put(R"({"a": 1, "b": 2})", "a", "b"));
  EXPECT_FALSE(put("{}", std::nullopt, std::nullopt));
  // The recorded stretch has to match what now follows the value; the comment was changed, so the
  // comma has no known place.
  EXPECT_FALSE(put("{\n  \"a\": 1 /* one */\n}", "a", std::nullopt, " /* two */"));
  // This stretch does match the beginning of what stands there, but the comma would land inside
  // the block comment and be lost. The next check does the same with a line comment.
  EXPECT_FALSE(put("{\n  \"a\": 1 /* one */\n}", "a", std::nullopt, " /* one"));
  EXPECT_FALSE(put("{\n  \"a\": 1 // one\n}", "a", std::nullopt, " // o"));
}

// Covers the other kind of cut, used where whole lines cannot be taken. It records what remains
// between the two neighbours and goes back only where exactly that still stands.
TEST(JSONSpanEditor, AMemberNotOnLinesOfItsOwnGoesBackOnlyWhereWhatItLeftStands) {
  const std::string text = "{\"a\": 1,\"b\": 2 ,\n \"c\": 3}";
  const std::optional<JSONSpan> root = JSONSpanEditor::parse(text);
  ASSERT_TRUE(root);
  const auto cut = JSONSpanEditor::cutMember(text, *root, {}, "b");
  ASSERT_TRUE(cut);
  // The cut runs from the end of the value 1 to the end of the value 2. The comma of "a" goes, and
  // the one that followed "b", with its blank and line break, now serves "a".
  EXPECT_EQ(cut->text, "{\"a\": 1 ,\n \"c\": 3}");
  // The lead starts with the comma of the member before, because that comma was cut too.
  EXPECT_EQ(cut->lead, R"(,"b": )");
  EXPECT_EQ(cut->trail, " ,\n ");
  // What remains between "a" and "c" equals the trail here. Putting back replaces that stretch
  // with lead, value and trail, which gives the original text again.
  EXPECT_EQ(cut->left, " ,\n ");
  EXPECT_EQ(textOf(JSONSpanEditor::putMemberBetween(cut->text, {}, cut->lead, cut->valueText, cut->trail,
                                                    *cut->left, "a", "c")),
            std::optional<std::string>(text));
  // Another stretch between the two, or two that are no longer neighbours: not there.
  EXPECT_FALSE(JSONSpanEditor::putMemberBetween("{\"a\": 1,\n \"c\": 3}", {}, cut->lead, cut->valueText,
                                                cut->trail, *cut->left, "a", "c"));
  // "a" is still followed by a comma and a line feed, but "x" now stands between the two, so they
  // are no longer direct neighbours.
  EXPECT_FALSE(JSONSpanEditor::putMemberBetween("{\"a\": 1 ,\n \"x\": 0,\n \"c\": 3}", {}, cut->lead,
                                                cut->valueText, cut->trail, *cut->left, "a", "c"));

  // On a line with the opening brace, on one of its own as it ends.
  const std::string alone = "{\"s\": {\"only\": {\"c\": 1}\n}}\n";
  // Removing the only member leaves "{}", so the line feed before the closing brace is cut as well
  // and has to return with the pieces.
  const auto only = JSONSpanEditor::cutMember(alone, *JSONSpanEditor::parse(alone), {"s"}, "only");
  // left is an optional that is read below, so its presence is asserted together with the cut
  // itself.
  ASSERT_TRUE(only && only->left);
  EXPECT_EQ(only->text, "{\"s\": {}}\n");
  // With no neighbour on either side the place is the whole inside of the object.
  EXPECT_EQ(textOf(JSONSpanEditor::putMemberBetween(only->text, {"s"}, only->lead, only->valueText,
                                                    only->trail, *only->left, std::nullopt, std::nullopt)),
            std::optional<std::string>(alone));
  // Cut along its lines where it stands on them: nothing is left to match.
  const std::string lined = "{\n  \"a\": 1\n}";
  const auto line = JSONSpanEditor::cutMember(lined, *JSONSpanEditor::parse(lined), {}, "a");
  ASSERT_TRUE(line);
  // left tells the two kinds of cut apart: it is set after a cut between neighbours and absent
  // after a cut along lines.
  EXPECT_EQ(line->left, std::nullopt);
}

TEST(JSONSpanEditor, SetsValuesAndEditsArrays) {
  // A present key has only its value replaced; the members around it and their spacing stay.
  EXPECT_EQ(*JSONSpanEditor::setMember("{\n  \"x\": {\"on\": false, \"n\": 1}\n}", {"x"}, "on", "true"),
            "{\n  \"x\": {\"on\": true, \"n\": 1}\n}");
  // An absent key is added after the last member, in the layout an insert would use.
  EXPECT_EQ(*JSONSpanEditor::setMember(R"({"x": {"n": 1}})", {"x"}, "on", "true"),
            R"({"x": {"n": 1, "on": true}})");

  // Elements follow the layout rules of members: they copy the line and indentation of the last
  // element, and an empty array opens over several lines only if the text has a line feed.
  const std::vector<EditCase> appends = {
      {"one line", R"({"l": ["x"]})", R"({"l": ["x", "z"]})"},
      {"elements on their own lines", "{\n  \"l\": [\n    \"x\"\n  ]\n}",
       "{\n  \"l\": [\n    \"x\",\n    \"z\"\n  ]\n}"},
      {"empty, text with line feeds", "{\n  \"l\": []\n}", "{\n  \"l\": [\n    \"z\"\n  ]\n}"},
      {"empty, one line", R"({"l": []})", R"({"l": ["z"]})"},
  };
  for (const EditCase& c : appends) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(*JSONSpanEditor::appendElement(c.text, {"l"}, "\"z\""), c.expected);
  }

  const std::string list = R"(["x", "y", "z"])";
  // The first element goes with the comma and the space after it, the last one with those before
  // it, so no stray comma is left at either end.
  EXPECT_EQ(*JSONSpanEditor::removeElement(list, {}, 0), R"(["y", "z"])");
  EXPECT_EQ(*JSONSpanEditor::removeElement(list, {}, 1), R"(["x", "z"])");
  EXPECT_EQ(*JSONSpanEditor::removeElement(list, {}, 2), R"(["x", "y"])");
  // Removing the only element empties the array completely, comment included.
  EXPECT_EQ(*JSONSpanEditor::removeElement("[\n  \"x\" // only\n]", {}, 0), "[]");
  // The comment after the removed first element stays and moves to the start of the line, where it
  // stands above "y".
  EXPECT_EQ(*JSONSpanEditor::removeElement("[\n  \"x\", // first\n  \"y\"\n]", {}, 0),
            "[\n  // first\n  \"y\"\n]");
}

// Fixes which error wins: the text is read first, then the path is followed, and only then is the
// key looked up.
TEST(JSONSpanEditor, ReportsNotJSONThenMissingThenAlreadyThere) {
  struct Case {
    const char* name;
    JSONSpanEditor::Edited result;
    EditError expected;
  };
  const std::string text = R"({"a": 1, "m": {"k": []}, "s": "x"})";
  // The unreadable text in the first case already contains "a", yet notJSON is reported, not
  // alreadyThere. A missing path is named by its keys joined with dots, so "x" and "y" give "x.y",
  // and an element missing from the top-level array gives an empty name. A value of the wrong kind
  // counts as missing: a string has no members and an object has no elements to append to.
  const std::vector<Case> cases = {
      {"insert into unparsed text", JSONSpanEditor::insertMember(R"({"a": 1)", {}, "a", "1"),
       EditError::notJSON()},
      {"insert under a missing path", JSONSpanEditor::insertMember(text, {"x", "y"}, "a", "1"),
       EditError::missing("x.y")},
      {"insert into a string", JSONSpanEditor::insertMember(text, {"s"}, "a", "1"), EditError::missing("s")},
      {"insert a present key", JSONSpanEditor::insertMember(text, {}, "a", "2"),
       EditError::alreadyThere("a")},
      {"placed insert of a present key", JSONSpanEditor::insertMember(text, {}, "a", "2", "m", "s"),
       EditError::alreadyThere("a")},
      {"set on unparsed text", JSONSpanEditor::setMember("", {}, "a", "1"), EditError::notJSON()},
      {"set under an array", JSONSpanEditor::setMember(text, {"m", "k"}, "a", "1"),
       EditError::missing("m.k")},
      {"append to an object", JSONSpanEditor::appendElement(text, {"m"}, "1"), EditError::missing("m")},
      {"remove index past the end", JSONSpanEditor::removeElement(R"(["x"])", {}, 1), EditError::missing("")},
      {"remove a negative index", JSONSpanEditor::removeElement(R"(["x"])", {}, -1), EditError::missing("")},
      {"remove element of a missing array", JSONSpanEditor::removeElement(text, {"m", "z"}, 0),
       EditError::missing("m.z")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to stop on an edit that succeeded, because error() may only be read from a refused one.
    ASSERT_FALSE(c.result);
    EXPECT_EQ(c.result.error(), c.expected);
  }
  // A removal names the key as well as the path, giving "m.a" when "m" is missing, whereas an
  // insert under a missing path names only the path.
  EXPECT_EQ(JSONSpanEditor::removeMember(R"({"a": 1})", {}, "z").error(), EditError::missing("z"));
  EXPECT_EQ(JSONSpanEditor::removeMember(R"({"a": 1})", {"m"}, "a").error(), EditError::missing("m.a"));
  EXPECT_EQ(JSONSpanEditor::removeMember("{", {}, "a").error(), EditError::notJSON());
}

TEST(JSONSpanEditor, QuotesAndMeasuresIndentation) {
  EXPECT_EQ(JSONSpanEditor::quoted("a\"b\\c/d\n\x01\xC3\xA9\x7F"), "\"a\\\"b\\\\c/d\\n\\u0001\xC3\xA9\x7F\"");
  EXPECT_EQ(JSONSpanEditor::indentUnit("{\n    \"a\": 1\n}"), "    ");
  // The indentation of the first line is not counted, and lines with nothing but whitespace are
  // skipped, including one that ends in CRLF. The first line left has two tabs.
  EXPECT_EQ(JSONSpanEditor::indentUnit("  {\n\n  \r\n\t\t\"a\": 1\n}"), "\t\t");
  // Without an indented line to learn from, the unit falls back to two spaces.
  EXPECT_EQ(JSONSpanEditor::indentUnit("{\"a\": 1}"), "  ");
  // The last line has three spaces and nothing else, so it does not count and the fallback
  // applies.
  EXPECT_EQ(JSONSpanEditor::indentUnit("{\n}\n   "), "  ");

  // The line feed is at 1, the space and tab at 2 and 3, the key "a" at 4 and the key "b" at 12.
  const std::string text = "{\n \t\"a\": 1, \"b\": 2\n}";
  EXPECT_EQ(JSONSpanEditor::lineIndent(text, 4), " \t");
  // "b" has other text before it on its line, so it has no indentation of its own. This is how a
  // member on its own line is told from one that shares a line.
  EXPECT_EQ(JSONSpanEditor::lineIndent(text, 12), std::nullopt);
  EXPECT_EQ(JSONSpanEditor::lineIndent(text, 0), "");
  // Returns the whitespace at the start of the line even when other text stands before the
  // position, where lineIndent gives nothing.
  EXPECT_EQ(JSONSpanEditor::leadingWhitespace(text, 12), " \t");
  EXPECT_EQ(JSONSpanEditor::leadingWhitespace(text, 0), "");
  // Positions are code points: "é" before the key is one position.
  EXPECT_EQ(JSONSpanEditor::lineIndent("[\"\xC3\xA9\",\n  1]", 8), "  ");
}

} // namespace
} // namespace torvik::json_span_editor_test
