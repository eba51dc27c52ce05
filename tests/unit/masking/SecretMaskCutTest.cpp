#include "masking/SecretMask.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// What is taken out of a text before it is masked, and how a masked text is cut to a length.
namespace torvik::secret_mask_cut_test {
namespace {

using namespace SecretMask;

const std::string D(dots);

TEST(SecretMaskInvisible, InvisibleCharactersAreTakenOutOfEveryText) {
  struct Invisible {
    const char* name;
    std::string text;
    std::string shown;
  };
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
      {"neighbours of the invisible characters stay", "\u2029\u202f\u2070\u200a\u0610\u2061 \u2026\ufeef",
       "\u2029\u202f\u2070\u200a\u0610\u2061 \u2026\ufeef"},
      {"invalid bytes stay", "bad \xff\xe2\x80 end \xe2", "bad \xff\xe2\x80 end \xe2"},
      {"only invisible characters", "\u202e\u200b", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withoutInvisibles(c.text), c.shown);
    EXPECT_EQ(scrub(c.text), c.shown);
  }
}

TEST(SecretMaskCut, CutsOnACharacterBoundaryAndNeverInsideAMask) {
  struct Cut {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string kept;
  };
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
