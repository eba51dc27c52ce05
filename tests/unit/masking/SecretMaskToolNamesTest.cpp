// A tool's name has a token's shape as often as not; where a text names a server's tools, they
// show as they are, and nothing else does.
#include "masking/SecretMask.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::secret_mask_tool_names_test {
namespace {

using SecretMask::scrub;

const std::string D(SecretMask::dots);
const std::string kLong = "tool_with_a_rather_long_descriptive_name_number_07_for_testing_wrapping";
const std::string kRule = "mcp__context7__resolve-library-id";
const std::string kAccented = "outil_tr\u00e8s_long_nom_descriptif_num\u00e9ro_07_pour_les_essais_de_coupure";
const std::vector<std::string> kNames = {kLong, kRule, kAccented, "search"};

TEST(SecretMaskToolNames, ANameShowsAsItIsWhereItStandsWhole) {
  struct Case {
    const char* name;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {"a deny list", "\"deny\": [ \"" + kRule + "\", \"" + kLong + "\" ]"},
           {"an ask's title", "Claude Code asks to hide " + kLong + " in weather"},
           {"at a sentence's end", "hide " + kLong + ". Then " + kRule + "..."},
           {"letters beyond ASCII in it", "hide " + kAccented + " now"},
           {"a TOML list", "disabled_tools = [\"" + kLong + "\"]"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(scrub(c.text), c.text) << "the shape alone masks it";
    EXPECT_EQ(scrub(c.text, {}, kNames), c.text);
  }
}

TEST(SecretMaskToolNames, WhatIsNotANameStandingWholeIsMaskedAsBefore) {
  const std::string token = "sk-proj-abcdefghijklmnop1234";
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
    std::vector<std::string> known = {};
  };
  for (const Case& c : std::vector<Case>{
           {"a token beside a name", "hide " + kLong + " with " + token, "hide " + kLong + " with " + D},
           {"a name run on into a token", kLong + "_" + token, D},
           {"a token that begins with a name", "search-9f8e7d6c5b4a39281706abcdef", D},
           {"a name inside a token", "ghp_x.search.Zq81Lm0pXr7Tn5Vb2Wc4", D},
           {"a known value inside a name",
            "hide " + kLong + " now",
            "hide tool_with_a_rather_" + D + "_number_07_for_testing_wrapping now",
            {"long_descriptive_name"}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scrub(c.text, c.known, kNames), c.shown);
  }
}

} // namespace
} // namespace torvik::secret_mask_tool_names_test
