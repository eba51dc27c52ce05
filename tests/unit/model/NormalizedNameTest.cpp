#include "model/NormalizedName.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::normalized_name_test {
namespace {

TEST(NormalizedName, KeepsLowerCasedLettersAndNumbersOfAnyScript) {
  struct Case {
    const char* name;
    const char* key;
  };
  for (const auto& c : std::vector<Case>{
           {"My-Server_2", "myserver2"},
           {"GitHub", "github"},
           {"github", "github"},
           {"git hub", "github"},
           {"git.hub/", "github"},
           {"", ""},
           {"\U0001F600 emoji \u2728", "emoji"},
           {"\u0421\u0415\u0420\u0412\u0415\u0420-1", "\u0441\u0435\u0440\u0432\u0435\u0440"
                                                      "1"},
           {"\u03A9\u039C\u0395\u0393\u0391 \u03C3", "\u03C9\u03BC\u03B5\u03B3\u03B1\u03C3"},
           {"\u670D\u52A1\u5668 v2", "\u670D\u52A1\u5668v2"},
           {"Caf\u00C9", "caf\u00E9"},
           {"cafe\u0301", "cafe\u0301"}, // the accent stays with its letter
           {"\u0661\u0662 x\u00B2",
            "\u0661\u0662x\u00B2"}, // digits of other scripts and superscripts are numbers
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalizedName(c.name), c.key);
  }
}

// A name of symbols alone has no letters to compare: it is its own key, so that two such servers
// stay two.
TEST(NormalizedName, ANameWithoutLettersOrNumbersIsItsOwnKeyAsItReads) {
  struct Case {
    const char* name;
    const char* key;
  };
  for (const auto& c : std::vector<Case>{
           {"-_. /!@#$%^&*()", "-_. /!@#$%^&*()"},
           {"\U0001F680", "\U0001F680"},
           {"\U0001F525", "\U0001F525"},
           {"~~~", "~~~"},
           {"\U0001F680\u200B", "\U0001F680"},                           // what draws nothing goes
           {"\U0001F680\uFE0F", "\U0001F680"},                           // a picture's selector goes
           {"\U0001F468\u200D\U0001F469", "\U0001F468\u200D\U0001F469"}, // one emoji of two
           {"\u200B\u2060", ""},                                         // a name that shows nothing
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalizedName(c.name), c.key);
  }
  EXPECT_NE(normalizedName("\U0001F680"), normalizedName("\U0001F525"));
  EXPECT_NE(normalizedName("~~~"), normalizedName("\U0001F680\U0001F680\U0001F680\U0001F680\U0001F680"));
}

// Two names that read the same share a key, and two that read differently do not: a character
// that draws nothing counts for nothing, a joiner that changes how letters are written counts.
TEST(NormalizedName, NamesShareAKeyExactlyWhenTheyReadTheSame) {
  struct Case {
    const char* name;
    const char* a;
    const char* b;
    bool same;
  };
  for (const auto& c : std::vector<Case>{
           {"a Hangul filler", "github", "github\u3164", true},
           {"a halfwidth filler", "github", "git\uFFA0hub", true},
           {"the lead and vowel fillers", "github", "\u115F\u1160github", true},
           {"tags, text a model reads", "github", "github\U000E0069\U000E0067\U000E006E", true},
           {"an interlinear annotation", "github", "git\uFFF9hub\uFFFA\uFFFB", true},
           {"a grapheme joiner", "github", "git\u034Fhub", true},
           {"a Mongolian separator between Latin letters", "github", "git\u180Ehub", true},
           {"a variation selector after a letter", "github", "github\uFE00\U000E0100", true},
           {"a non-joiner between Latin letters", "github", "git\u200Chub", true},
           {"a soft hyphen", "github", "git\u00ADhub", true},
           {"a Persian word and another without its non-joiner",
            "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", "\u0645\u06CC\u062E\u0648\u0627\u0647\u0645",
            false},
           {"a conjunct and its explicit virama", "\u0915\u094D\u0937", "\u0915\u094D\u200C\u0937", false},
           {"a conjunct and its half form", "\u0915\u094D\u0937", "\u0915\u094D\u200D\u0937", false},
           {"the explicit virama and the half form", "\u0915\u094D\u200C\u0937", "\u0915\u094D\u200D\u0937",
            false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalizedName(c.a) == normalizedName(c.b), c.same) << normalizedName(c.b);
  }
}

} // namespace
} // namespace torvik::normalized_name_test
