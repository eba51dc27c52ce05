#include "platform/Unicode.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::unicode_test {
namespace {

TEST(Unicode, CountsUserPerceivedCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"ascii", "abc", 3},
      {"crlf is one character", "a\r\nb", 3},
      {"combining mark joins its base", "e\u0301x", 2},
      {"family emoji is one", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
      {"flag is one", "\U0001F1E9\U0001F1EA", 1},
      {"cjk", "\u6F22\u5B57", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Unicode::graphemeCount(c.text), c.count);
  }
}

TEST(Unicode, PrefixNeverSplitsACharacter) {
  EXPECT_EQ(Unicode::graphemePrefix("e\u0301\u0301xyz", 1), "e\u0301\u0301");
  EXPECT_EQ(Unicode::graphemePrefix("ab\r\ncd", 3), "ab\r\n");
  EXPECT_EQ(Unicode::graphemePrefix("abc", 10), "abc");
  EXPECT_EQ(Unicode::graphemePrefix("abc", 0), "");
  const auto boundaries = Unicode::graphemeBoundaries("a\r\nb");
  EXPECT_EQ(boundaries, (std::vector<std::size_t>{0, 1, 3, 4}));
}

TEST(Unicode, CaseMappingIsFullAndLocaleFree) {
  EXPECT_EQ(Unicode::lowercased("GitHub \u0130STANBUL \u0391\u0392"), "github i\u0307stanbul \u03B1\u03B2");
  EXPECT_EQ(Unicode::uppercased("stra\u00DFe"), "STRASSE");
}

TEST(Unicode, ComposesToNFC) {
  EXPECT_EQ(Unicode::nfc("e\u0301"), "\u00E9");
}

TEST(Unicode, MalformedBytesReadAsReplacementCharacters) {
  const std::string bad = std::string("a\xFF") + "b\xE2\x82";
  EXPECT_FALSE(Unicode::isValidUTF8(bad));
  EXPECT_TRUE(Unicode::isValidUTF8("a\u00E9\U0001F600"));
  // Long runs of ASCII are read eight bytes at a time: what follows them is still checked.
  for (std::size_t run : {0u, 7u, 8u, 9u, 15u, 16u, 64u}) {
    SCOPED_TRACE(run);
    EXPECT_TRUE(Unicode::isValidUTF8(std::string(run, 'a') + "\u00E9" + std::string(run, 'b')));
    EXPECT_FALSE(Unicode::isValidUTF8(std::string(run, 'a') + "\xC3"));
    EXPECT_FALSE(Unicode::isValidUTF8(std::string(run, 'a') + "\xFF" + std::string(run, 'b')));
    EXPECT_FALSE(Unicode::isValidUTF8(std::string(run, 'a') + "\xE2\x82" + std::string(8, 'c')));
  }
  EXPECT_EQ(Unicode::sanitizedUTF8(bad), "a\uFFFDb\uFFFD");
  EXPECT_EQ(Unicode::codePoints("a\u00E9"), (std::vector<char32_t>{U'a', U'\u00E9'}));
  EXPECT_EQ(Unicode::encode(U'\U0001F600'), "\U0001F600");
}

TEST(Unicode, CategoryTests) {
  EXPECT_TRUE(Unicode::isLetter(U'\u0416'));
  EXPECT_FALSE(Unicode::isLetter(U'1'));
  EXPECT_TRUE(Unicode::isNumber(U'\u0663'));
  EXPECT_TRUE(Unicode::isNumber(U'\u00BD'));
  EXPECT_TRUE(Unicode::isMark(U'\u0301'));
  EXPECT_TRUE(Unicode::isSpaceSeparator(U'\u00A0'));
  EXPECT_FALSE(Unicode::isSpaceSeparator(U'\t'));
  EXPECT_TRUE(Unicode::isWhitespaceOrNewline(U'\n'));
  EXPECT_TRUE(Unicode::isAlphabetic(U'\u2160'));
  EXPECT_TRUE(Unicode::hasNumericType(U'\u2160'));
}

TEST(Unicode, TrimsWhitespaceAndLineBreaksAtBothEnds) {
  EXPECT_EQ(Unicode::trimmed(" \t\r\n a b \u00A0\n"), "a b");
  EXPECT_EQ(Unicode::trimmed("   "), "");
  EXPECT_EQ(Unicode::trimmed(""), "");
}

TEST(Unicode, LocalizedOrderIgnoresLetterCaseButNotAccents) {
  EXPECT_EQ(Unicode::localizedCaseInsensitiveCompare("Alpha", "alpha"), 0);
  EXPECT_LT(Unicode::localizedCaseInsensitiveCompare("alpha", "Beta"), 0);
  EXPECT_GT(Unicode::localizedCaseInsensitiveCompare("Zeta", "\u00E9clair"), 0);
  EXPECT_NE(Unicode::localizedCaseInsensitiveCompare("e", "\u00E9"), 0);
}

TEST(Unicode, SortKeysOrderTextsAsTheLocalizedComparisonDoes) {
  const std::vector<std::string> texts = {
      "Alpha",    "alpha",   "Beta", "\u00E9clair",        "eclair",       "Zeta",
      "server10", "server2", "",     "\u0416\u0443\u043A", "\u6587\u4EF6", "a-b",
      "a_b",      "ab",      "AB",   "Stra\u00DFe",        "strasse",
      "x\xFFy", // not UTF-8
  };
  const auto sign = [](int value) { return (value > 0) - (value < 0); };
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      SCOPED_TRACE(a + " / " + b);
      const std::string keyA = Unicode::localizedCaseInsensitiveSortKey(a);
      const std::string keyB = Unicode::localizedCaseInsensitiveSortKey(b);
      EXPECT_EQ(sign(keyA.compare(keyB)), sign(Unicode::localizedCaseInsensitiveCompare(a, b)));
    }
  }
}

TEST(Unicode, StandardOrderComparesDigitRunsByValueAndIgnoresCase) {
  EXPECT_LT(Unicode::localizedStandardCompare("server2", "server10"), 0);
  EXPECT_LT(Unicode::localizedStandardCompare("Server2", "server10"), 0);
  EXPECT_LT(Unicode::localizedStandardCompare("server1", "Server2"), 0);
  EXPECT_EQ(Unicode::localizedStandardCompare("Alpha", "alpha"), 0);
  // The plain order puts "10" before "2"; the standard order must not.
  EXPECT_GT(Unicode::localizedCaseInsensitiveCompare("server2", "server10"), 0);
}

TEST(Unicode, SearchContainmentIgnoresCaseAndAccents) {
  struct Case {
    const char* text;
    const char* query;
    bool found;
  };
  const Case cases[] = {
      {"filesystem", "FILE", true},
      {"Caf\u00E9 Notes", "cafe", true},
      {"cafe", "CAF\u00C9", true},
      {"Stra\u00DFe", "strasse", true},
      {"\uFF26\uFF49\uFF4C\uFF45", "file", true},
      {"github", "gitlab", false},
      {"anything", "", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.query);
    EXPECT_EQ(Unicode::localizedStandardContains(c.text, c.query), c.found);
  }
}

} // namespace
} // namespace torvik::unicode_test
