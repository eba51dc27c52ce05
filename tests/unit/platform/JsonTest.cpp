/*
 * Checks the Json helpers on literal texts: how values are dumped, which texts the strict parsers
 * refuse, and how the streaming comparison and the JavaScript reading relate to them. Json::parse
 * is the yardstick: a text that Json::matches accepts must also parse to the expected value, and a
 * text with lone surrogates must fail there yet pass parseAsJavaScript. The tables of cases name
 * the failing row through SCOPED_TRACE.
 */
#include "platform/Json.h"

#include <gtest/gtest.h>

namespace torvik::json_test {
namespace {

TEST(Json, DumpReplacesInvalidUTF8InsteadOfThrowing) {
  // The byte 0xFF cannot occur in UTF-8, and nlohmann's dump throws on it by default. The expected
  // bytes EF BF BD are U+FFFD, the replacement character.
  nlohmann::json value = {{"k", std::string("a\xFF")}};
  EXPECT_EQ(Json::dump(value), "{\"k\":\"a\xEF\xBF\xBD\"}");
  EXPECT_EQ(Json::dump(nlohmann::json::array({1, "x/y"}), 2), "[\n  1,\n  \"x/y\"\n]");
}

TEST(Json, ParseIsStrict) {
  // The flags narrow from left to right: an object is also a container, and a container also
  // parses. So `42` is true, false, false and `[1,2]` is true, true, false, while a refused text
  // is false in all three.
  struct Case {
    const char* text;
    bool any;
    bool container;
    bool object;
  };
  const Case cases[] = {
      {"{\"a\":1}", true, true, true},           {"[1,2]", true, true, false},
      {"\"text\"", true, false, false},          {"42", true, false, false},
      {"{\"a\":1,}", false, false, false},       {"// c\n{}", false, false, false},
      {"{} trailing", false, false, false},      {"", false, false, false},
      {"{\"a\":\"\xFF\"}", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Json::parse(c.text).has_value(), c.any);
    EXPECT_EQ(Json::parseContainer(c.text).has_value(), c.container);
    EXPECT_EQ(Json::parseObject(c.text).has_value(), c.object);
  }
}

TEST(Json, RefusesANulByteAnywhere) {
  // The lengths are spelled out because a string_view made from a plain literal stops at the first
  // NUL. The 7 covers `{}`, the NUL and `junk`.
  for (const std::string_view text :
       {std::string_view("{}\0junk", 7), std::string_view("2\0", 2), std::string_view("[\"a\0\"]", 6)}) {
    EXPECT_FALSE(Json::parse(text));
  }
}

TEST(Json, RefusesNestingDeeperThanTheLimit) {
  // Both texts close every bracket, so depth alone can decide. The limit is inclusive: kMaxDepth
  // levels pass, one more is refused.
  const std::string deep = std::string(Json::kMaxDepth + 1, '[') + std::string(Json::kMaxDepth + 1, ']');
  EXPECT_FALSE(Json::parse(deep));
  const std::string fine = std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']');
  EXPECT_TRUE(Json::parse(fine));
  // Brackets inside strings do not count, also after escaped quotes and backslashes.
  EXPECT_TRUE(Json::parse("[\"" + std::string(2000, '[') + "\"]"));
  // The JSON string starts with an escaped quote and ends with an escaped backslash before its
  // closing quote. A scan that took the first for the string's end would count the 2000 brackets
  // as nesting.
  EXPECT_TRUE(Json::parse("[\"\\\"" + std::string(2000, '[') + "\\\\\"]"));
  // A string that ends right after an even run of backslashes lets the brackets after it count.
  EXPECT_FALSE(
      Json::parse("[\"\\\\\"" + std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']') + "]"));
}

TEST(Json, MatchesOnlyWhatTheWholeParseCertainlyGives) {
  // Built with nlohmann's own parser, so the expected value does not depend on Json::parse.
  const nlohmann::json expected =
      nlohmann::json::parse(R"({"a": [1, 2.5, "x", null, true], "b": {"c": {}}})");
  struct Case {
    const char* name;
    // A std::string, because the NUL row ends in a byte that a C string would lose.
    std::string text;
    bool matches;
  };
  const Case cases[] = {
      {"the same document", R"({"a": [1, 2.5, "x", null, true], "b": {"c": {}}})", true},
      {"members in another order", R"({"b": {"c": {}}, "a": [1, 2.5, "x", null, true]})", true},
      {"a number written otherwise", R"({"a": [1.0, 25e-1, "x", null, true], "b": {"c": {}}})", true},
      {"a value differs", R"({"a": [1, 2.5, "y", null, true], "b": {"c": {}}})", false},
      {"an element more", R"({"a": [1, 2.5, "x", null, true, 0], "b": {"c": {}}})", false},
      {"an element fewer", R"({"a": [1, 2.5, "x", null], "b": {"c": {}}})", false},
      {"a member more", R"({"a": [1, 2.5, "x", null, true], "b": {"c": {}}, "d": 1})", false},
      {"a member fewer", R"({"a": [1, 2.5, "x", null, true]})", false},
      {"an object for an array", R"({"a": {}, "b": {"c": {}}})", false},
      // The whole parse keeps the last of repeated keys; the stream does not vouch for those.
      {"a repeated key", R"({"a": 0, "a": [1, 2.5, "x", null, true], "b": {"c": {}}})", false},
      {"a comment", "{\"a\": [1, 2.5, \"x\", null, true], // x\n \"b\": {\"c\": {}}}", false},
      {"trailing text", R"({"a": [1, 2.5, "x", null, true], "b": {"c": {}}} x)", false},
      {"a NUL byte",
       std::string(R"({"a": [1, 2.5, "x", null, true], "b": {"c": {}}})") + std::string(1, '\0'), false},
      {"cut short", R"({"a": [1, 2.5, "x", null, true], "b": {"c": {})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Json::matches(c.text, expected), c.matches);
    // The promise runs one way: a match must mean that the whole parse gives an equal value, while
    // false only means that the stream cannot say so. The row with 1.0 for 1 passes because
    // nlohmann compares numbers across types.
    if (c.matches) {
      EXPECT_EQ(Json::parse(c.text), std::optional<nlohmann::json>(expected));
    }
  }
  // Repeated keys whose last value matches: the whole parse says equal, the stream cannot.
  const std::string repeated = R"({"a": 0, "a": [1, 2.5, "x", null, true], "b": {"c": {}}})";
  EXPECT_EQ(Json::parse(repeated), std::optional<nlohmann::json>(expected));
}

// A string may hold half of a surrogate pair alone, as JSON's grammar allows and JavaScript reads:
// torvik's own files stay strict, agents' files are read as their JavaScript reads them.
TEST(Json, FindsHalvesOfSurrogatePairsThatStandAlone) {
  // `lone` holds the byte offset of the backslash of each escape that has no partner.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> lone;
  };
  const Case cases[] = {
      {"a high half alone", R"(["a\ud800b"])", {3}},
      {"a low half alone", R"(["\uDC00"])", {2}},
      {"a pair", R"(["\ud83d\ude00", "\uD83D\uDE00"])", {}},
      {"a high half before a pair", R"(["\ud800\ud83d\ude00"])", {2}},
      {"a high half before another escape", R"(["\ud800\u0041"])", {2}},
      {"a high half at the end of a key", R"({"k\ud800": 1})", {3}},
      {"two in one string", R"(["\udc00\ud800"])", {2, 8}},
      {"an escaped backslash before the letters", R"(["\\ud800"])", {}},
      {"after an escaped quote", R"(["\"\ud800"])", {4}},
      {"not four hex digits", R"(["\ud8"])", {}},
      {"no escape", R"({"a": "b"})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Json::loneSurrogates(c.text), c.lone);
    const std::optional<std::string> replaced = Json::withLoneSurrogatesReplaced(c.text);
    ASSERT_EQ(replaced.has_value(), !c.lone.empty());
    // A lone half is a six-byte escape and its replacement has to be as long, so an offset
    // reported for the replaced text also fits the original.
    if (replaced) {
      EXPECT_EQ(replaced->size(), c.text.size()) << "lines and offsets stay";
      EXPECT_TRUE(Json::loneSurrogates(*replaced).empty());
      EXPECT_FALSE(Json::parse(c.text)) << "the strict reader still refuses it";
      EXPECT_TRUE(Json::parseAsJavaScript(c.text));
    }
  }
  // The paired escapes decode to U+1F600, while each lone half becomes U+FFFD, in a key as well as
  // in a value.
  const auto read = Json::parseAsJavaScript(R"({"lone\ud800key": "\ud83d\ude00 and \udc00"})");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (nlohmann::json{{"lone\uFFFDkey", "\U0001F600 and \uFFFD"}}));
  EXPECT_FALSE(Json::parseAsJavaScript(R"({"a": "\ud800",})")) << "nothing else is forgiven";
}

} // namespace
} // namespace torvik::json_test
