#include "model/UntrustedText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace torvik::untrusted_text_test {
namespace {

TEST(UntrustedText, ShownWithoutDirectionControls) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"an override that would turn the rest around", "evil\u202E asks to turn docs off",
       "evil asks to turn docs off"},
      {"every embedding and override", "a\u202Ab\u202Bc\u202Cd\u202De\u202Ef", "abcdef"},
      {"every isolate", "\u2066a\u2067b\u2068c\u2069", "abc"},
      {"the marks", "a\u200Eb\u200Fc\u061Cd", "abcd"},
      {"right-to-left letters stay", "\u05E9\u05DC\u05D5\u05DD and \u0645\u0631\u062D\u0628\u0627",
       "\u05E9\u05DC\u05D5\u05DD and \u0645\u0631\u062D\u0628\u0627"},
      {"neighbours of the controls stay", "\u2029\u202F\u2070\u200D\u0610 \u2026",
       "\u2029\u202F\u2070\u200D\u0610 \u2026"},
      {"invalid bytes stay", "bad \xff\xe2\x80 end \xe2", "bad \xff\xe2\x80 end \xe2"},
      {"only controls", "\u202E\u202E", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UntrustedText::withoutDirectionControls(c.text), c.shown);
  }
}

} // namespace
} // namespace torvik::untrusted_text_test
