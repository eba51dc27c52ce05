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
           {"-_. /!@#$%^&*()", ""},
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

} // namespace
} // namespace torvik::normalized_name_test
