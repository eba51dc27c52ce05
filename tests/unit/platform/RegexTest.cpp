/*
 * Checks the Regex wrapper on UTF-8 text: searching, full and anchored matching, replacing, and
 * what happens with bad patterns and malformed bytes. Positions in a Match are byte offsets into
 * the given string, with the end exclusive, so begin and size can go straight to substr. One const
 * Regex may be used by several threads at once.
 */
#include "platform/Regex.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace torvik::regex_test {
namespace {

TEST(Regex, FindsAllMatchesWithByteOffsetsInUTF8) {
  const Regex words("[a-z]+");
  // The accented letter takes two bytes and the bullet three, so `cd` begins at byte 9 although it
  // is only the seventh character.
  const std::string text = "\u00E9ab \u2022 cd";
  const auto matches = Regex("[a-z]+").findAll(text);
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(text.substr(matches[0].whole.begin, matches[0].whole.size()), "ab");
  EXPECT_EQ(text.substr(matches[1].whole.begin, matches[1].whole.size()), "cd");
  EXPECT_TRUE(words.search("x"));
  EXPECT_FALSE(words.fullMatch("ab1"));
}

TEST(Regex, ReportsGroupsThatDidNotTakePart) {
  const auto match = Regex("(a)|(b)").find("b");
  ASSERT_TRUE(match);
  // `groups` leaves out the whole match, so index 0 is `(a)`. A group that took no part stays in
  // its place as an empty optional, and later indexes do not shift.
  ASSERT_EQ(match->groups.size(), 2u);
  EXPECT_FALSE(match->groups[0]);
  ASSERT_TRUE(match->groups[1]);
  EXPECT_EQ(match->groups[1]->begin, 0u);
}

TEST(Regex, InlineCaseInsensitivityAndUnicodeWhitespace) {
  const Regex scheme("(?i)\\bbearer\\s+x");
  // U+00A0 is a no-break space, which whitespace limited to ASCII would not match.
  EXPECT_TRUE(scheme.search("Authorization: BEARER\u00A0x"));
  EXPECT_FALSE(Regex("bearer").search("BEARER"));
  EXPECT_TRUE(Regex("bearer", {.caseInsensitive = true}).search("BEARER"));
}

TEST(Regex, ReplaceAllRebuildsFromUnmatchedStretches) {
  const Regex digits("[0-9]+");
  EXPECT_EQ(digits.replaceAll("a1b22c", [](const Regex::Match&) { return std::string("#"); }), "a#b#c");
  EXPECT_EQ(digits.replaceAll("none", [](const Regex::Match&) { return std::string("#"); }), "none");
}

TEST(Regex, EmptyMatchesDoNotLoop) {
  // The empty matches lie at 0, 1 and 2, the last one at the end of the text. A search that did
  // not step on after an empty match would stay at 0.
  EXPECT_EQ(Regex("x*").findAll("ab").size(), 3u);
}

TEST(Regex, MatchAtIsAnchoredAndSeesTheTextBefore) {
  const Regex word("\\bab+");
  // In bytes, the text below has `xab` at 0 to 2, a space at 3, `ab` at 4 and 5, the accented
  // letter at 6 and 7, and `abb` at 8 to 10.
  const std::string text = "xab ab\u00E9abb";
  EXPECT_FALSE(word.matchAt(text, 1)); // "x" before it: no word boundary
  const auto match = word.matchAt(text, 4);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->whole.begin, 4u);
  EXPECT_EQ(match->whole.end, 6u);
  EXPECT_FALSE(word.matchAt(text, 3)); // a space, and no search onwards
  // A start past the end, here 12 for a text of 11 bytes, gives no match instead of an error.
  EXPECT_FALSE(word.matchAt(text, text.size() + 1));
  EXPECT_FALSE(Regex("b+").matchAt(text, 8)); // after the two-byte "\u00E9": "abb" starts with a
  ASSERT_TRUE(Regex("a(b+)").matchAt(text, 8));
  EXPECT_EQ(Regex("a(b+)").matchAt(text, 8)->groups[0]->end, text.size());
}

TEST(Regex, InvalidOutsidePatternGivesNothing) {
  EXPECT_FALSE(Regex::tryCompile("(unclosed"));
  EXPECT_TRUE(Regex::tryCompile("ok"));
}

TEST(Regex, OnePatternServesManyThreads) {
  const Regex pattern("[0-9]{3}");
  std::vector<std::thread> threads;
  // Atomic because all eight threads add to it. Each text holds three matches, 123, 456 and 789,
  // which makes 4800 in total.
  std::atomic<int> found{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        found += static_cast<int>(pattern.findAll("a123b456c789").size());
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(found.load(), 8 * 200 * 3);
}

TEST(Regex, MalformedUTF8DoesNotBreakMatching) {
  // The literal is split because a hex escape takes in every hex digit after it, and `c` and `d`
  // are such digits.
  const std::string text = std::string("ab\xFF") + "cd";
  const auto matches = Regex("[a-z]+").findAll(text);
  ASSERT_EQ(matches.size(), 2u);
  // The malformed byte at 2 ends the first match and counts as one byte, so `cd` begins at 3.
  EXPECT_EQ(matches[1].whole.begin, 3u);
}

} // namespace
} // namespace torvik::regex_test
