/*
 * Checks two steps around masking: removing characters that a reader cannot see, and cutting
 * masked text to a length. The same table runs through withoutInvisibles and through scrub, so the
 * removal is known to be part of the full scrubbing too. Whether a character goes often depends on
 * its neighbours, which is why many cases come in pairs, one where it carries meaning and stays
 * and one where it does not. cut counts characters as a reader sees them and treats each mask as
 * one piece that is kept whole or left out.
 */
#include "masking/SecretMask.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// What is taken out of a text before it is masked, and how a masked text is cut to a length.
namespace torvik::secret_mask_cut_test {
namespace {

using namespace SecretMask;

// A std::string copy of the mask, so that the cases below can join it with literals.
const std::string D(dots);

TEST(SecretMaskInvisible, InvisibleCharactersAreTakenOutOfEveryText) {
  struct Invisible {
    const char* name;
    std::string text;
    std::string shown;
  };
  // A joiner stays between two emoji but goes when a letter follows. A non-joiner stays between
  // two letters of one script that needs it, even with a vowel mark in between, and goes at the
  // end of a word or between two scripts. Tag characters stay only behind the black flag, when
  // they spell a known flag and close with U+E007F; without that end the flag alone is left. The
  // "neighbours" case guards the edges of the ranges: U+2029 and U+202F stay although U+202A to
  // U+202E between them go.
  const std::vector<Invisible> cases = {
      {"an override that would turn the rest around", "evil\u202e asks to turn docs off",
       "evil asks to turn docs off"},
      {"every embedding and override", "a\u202ab\u202bc\u202cd\u202de\u202ef", "abcdef"},
      {"every isolate", "\u2066a\u2067b\u2068c\u2069", "abc"},
      {"the marks", "a\u200eb\u200fc\u061cd", "abcd"},
      {"the zero-width characters", "a\u200bb\u200cc\u200dd\u2060e\ufefff", "abcdef"},
      {"a joiner after an emoji but before a letter", "\U0001F98A\u200da", "\U0001F98Aa"},
      {"a joiner of an emoji with a skin tone", "\U0001F44D\U0001F3FD\u200d\U0001F525",
       "\U0001F44D\U0001F3FD\u200d\U0001F525"},
      {"right-to-left letters stay", "\u05e9\u05dc\u05d5\u05dd and \u0645\u0631\u062d\u0628\u0627",
       "\u05e9\u05dc\u05d5\u05dd and \u0645\u0631\u062d\u0628\u0627"},
      {"neighbours of the invisible characters stay",
       "\u2029\u202f\u2070\u200a\u0610\u2071 \u2026\ufeef\u00a0\u034e\u1161\u3165\uffa1\ufffc",
       "\u2029\u202f\u2070\u200a\u0610\u2071 \u2026\ufeef\u00a0\u034e\u1161\u3165\uffa1\ufffc"},
      {"tags, text that a model reads and nothing shows",
       "ok\U000E0001\U000E0069\U000E0067\U000E006E\U000E006F\U000E0072\U000E0065\U000E007F", "ok"},
      {"the Hangul fillers", "git\u115F\u1160hub\u3164\uffa0", "github"},
      {"interlinear annotations", "a\ufff9b\ufffac\ufffb", "abc"},
      {"a grapheme joiner, a Mongolian separator, invisible operators and a soft hyphen",
       "a\u034fb\u180ec\u2061d\u2064e\u00adf", "abcdef"},
      {"variation selectors after letters", "a\ufe00b\ufe0fc\U000E0100d\U000E01EF", "abcd"},
      {"an emoji's selectors stay", "\u2764\ufe0f \u2764\ufe0e #\ufe0f\u20e3",
       "\u2764\ufe0f \u2764\ufe0e #\ufe0f\u20e3"},
      {"a flag written with tags stays",
       "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
       "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"},
      {"tags after a flag that spell no flag go",
       "\U0001F3F4\U000E0072\U000E006D\U000E0020\U000E0061\U000E007F", "\U0001F3F4"},
      {"tags after a flag that never end go", "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067",
       "\U0001F3F4"},
      {"tags after another emoji go",
       "\U0001F680\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", "\U0001F680"},
      {"a non-joiner that parts Persian letters stays", "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645",
       "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645"},
      {"after an Arabic mark too", "\u0628\u064e\u200c\u062a", "\u0628\u064e\u200c\u062a"},
      {"joiners that choose Devanagari forms stay", "\u0915\u094d\u200c\u0937 \u0915\u094d\u200d\u0937",
       "\u0915\u094d\u200c\u0937 \u0915\u094d\u200d\u0937"},
      {"a joiner before a Bengali virama stays", "\u09b0\u200d\u09cd\u09af\u09be\u09ac",
       "\u09b0\u200d\u09cd\u09af\u09be\u09ac"},
      {"joiners between Latin or Han letters go", "git\u200chub\u200d\u4e2d\u200c\u6587",
       "github\u4e2d\u6587"},
      {"a non-joiner at a Persian word's end goes", "\u0645\u06cc\u200c \u0645\u06cc\u200c",
       "\u0645\u06cc \u0645\u06cc"},
      {"a joiner between two scripts goes", "\u0628\u200c\u0915", "\u0628\u0915"},
      {"Mongolian separators and selectors stay in a Mongolian word",
       "\u182d\u180b\u1820\u180e\u1820 a\u180b\u180e", "\u182d\u180b\u1820\u180e\u1820 a"},
      {"invalid bytes stay", "bad \xff\xe2\x80 end \xe2", "bad \xff\xe2\x80 end \xe2"},
      {"only invisible characters", "\u202e\u200b", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withoutInvisibles(c.text), c.shown);
    // None of these texts holds anything to mask, so scrub must give the same result as the
    // removal alone.
    EXPECT_EQ(scrub(c.text), c.shown);
  }
}

TEST(SecretMaskCut, CutsOnACharacterBoundaryAndNeverInsideAMask) {
  struct Cut {
    const char* name;
    std::string text;
    // Counted in visible characters, not in bytes or code points: "e" with a combining accent is
    // one, and so is CR LF.
    std::size_t limit;
    std::string kept;
  };
  // The mask is four characters long and "key " takes another four. A limit of 6 falls inside the
  // mask, so the cut moves back to "key "; a limit of 8 ends right behind it and keeps it. With
  // two masks side by side, 8 falls between them and both go, since they are treated as one run.
  const std::vector<Cut> cases = {
      {"shorter than the limit", "abc", 5, "abc"},
      {"at the limit", "abcde", 5, "abcde"},
      {"characters, not bytes", "\u00e9\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9"},
      {"a cluster is one character", "e\u0301e\u0301e\u0301", 2, "e\u0301e\u0301"},
      {"CR LF is one character", "a\r\nb", 2, "a\r\n"},
      {"the limit inside a mask", "key " + D + " rest", 6, "key "},
      {"the limit between two masks", "key " + D + D, 8, "key "},
      {"right after a mask", "key " + D + " rest", 8, "key " + D},
      {"right before a mask", "key " + D, 4, "key "},
      {"nothing", "", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cut(c.text, c.limit), c.kept);
  }
}

} // namespace
} // namespace torvik::secret_mask_cut_test
