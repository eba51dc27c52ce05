/*
 * Checks the pre-pass that turns JSON with comments and trailing commas into plain JSON text. It
 * works on the text alone and leaves white space and string contents as they are, so the cases
 * compare exact output. The last test joins it with Json::parseObject, which refuses the same text
 * before the pass.
 */
#include "discovery/JSONC.h"

#include "platform/Json.h"

#include <gtest/gtest.h>

namespace torvik::jsonc_test {
namespace {

TEST(JSONC, RemovesCommentsAndTrailingCommas) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"line comment", "{\"a\": 1 // note\n}", "{\"a\": 1 \n}"},
      {"block comment", "[1, /* two */ 3]", "[1,  3]"},
      {"slash star slash is one comment", "[1 /*/ x */]", "[1 ]"},
      {"unclosed block comment", "[1] /* rest", "[1] "},
      {"final line comment", "[1] // rest", "[1] "},
      {"trailing comma", "[1, 2, ]", "[1, 2 ]"},
      {"trailing comma before brace", "{\"a\": 1,\n}", "{\"a\": 1\n}"},
      {"comment between comma and bracket", "[1, // c\n]", "[1 \n]"},
      {"earlier comma stays", "[1,,]", "[1,]"},
      {"value after comma clears it", "[1, 2]", "[1, 2]"},
      {"comments in strings", R"({"u": "http://x//y /* z */"})", R"({"u": "http://x//y /* z */"})"},
      {"escaped quote keeps string", R"(["a\"//b", 1,])", R"(["a\"//b", 1])"},
      {"comma in string", R"(["a,"])", R"(["a,"])"},
      {"lone slash", "[1 / 2]", "[1 / 2]"},
      {"unicode white space keeps comma pending", "[1,\u00a0\u2028]", "[1\u00a0\u2028]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JSONC::plainJSON(c.text), c.expected);
  }
}

TEST(JSONC, ServerObjectWithCommentAndTrailingCommaReadsAfterThePrePass) {
  const std::string text = "{\"mcpServers\": {\"a\": {\"command\": \"npx\", // run it\n}}}";
  EXPECT_FALSE(Json::parseObject(text));
  const auto value = Json::parseObject(JSONC::plainJSON(text));
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["mcpServers"]["a"]["command"], "npx");
  const std::string inString = "{\"a\": \"x, // y\"}";
  EXPECT_EQ(JSONC::plainJSON(inString), inString);
}

} // namespace
} // namespace torvik::jsonc_test
