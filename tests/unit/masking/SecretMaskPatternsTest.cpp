#include "masking/SecretMaskPatterns.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// The fast scanners try each pattern only where a match can begin; they must find exactly what
// a plain left-to-right search of the same pattern finds.
namespace torvik::SecretMask::detail::secret_mask_patterns_test {
namespace {

using Scanner = std::vector<Regex::Match> (*)(std::string_view);

struct Scan {
  const char* name;
  const Regex& pattern;
  Scanner scanner;
};

std::vector<Scan> scans() {
  const Patterns& p = patterns();
  return {{"authScheme", p.authScheme, authSchemeMatches},
          {"secretPair", p.secretPair, secretPairMatches},
          {"url", p.url, urlMatches},
          {"tokenLike", p.tokenLike, tokenLikeMatches}};
}

std::string describe(const std::vector<Regex::Match>& matches) {
  std::string out;
  for (const auto& match : matches) {
    out += "[" + std::to_string(match.whole.begin) + "," + std::to_string(match.whole.end) + ")";
    for (const auto& group : match.groups) {
      out += group ? "(" + std::to_string(group->begin) + "," + std::to_string(group->end) + ")" : "(-)";
    }
    out += " ";
  }
  return out;
}

void expectSameAsSearch(const std::string& text) {
  for (const Scan& scan : scans()) {
    SCOPED_TRACE(scan.name);
    EXPECT_EQ(describe(scan.scanner(text)), describe(scan.pattern.findAll(text))) << "text: " << text;
  }
}

TEST(SecretMaskPatterns, FindWhatThePlainSearchFinds) {
  for (const char* text : {
           "",
           "Authorization: Bearer abcdefgh, basic\tdXNlcjpw and TOKEN  abcdef",
           "xbearer abcdefgh bearer abcde bearer   abc/def=~",
           "api_key=abc123 password : hunter2 \"apiKey\": \"v\" token='xyz9' monkey=abc",
           "1key=abc keyboard_layout=us x-auth-token:abcdef secret=a&b=c,d;e",
           "my_token=abc_key=def key=token=secret",
           "https://u:p@h/x?a=1 and ftp://h and 9http://x and +http://y and http:// and ://x",
           "postgres://app:pw@db:5432/app?sslmode=require,http://a.b/c\"quoted\" <https://x/y>",
           "abcdefghijklmnop abcdefghijklmno a.b-c_d+e=f.g-h_i+j=k ghp_abcdefghijklmnopqrst",
           // Case-insensitive classes and words also take the Kelvin sign, the long s and the sharp s.
           "\u212Aey=abcdef pa\u00DFword: abcdef \u017Fecret=xyz \u212Aoken abcdefgh",
           "caf\u00e9_key=valu\u00e9 \u65e5\u672ckey=abc \u0391\u03c5\u03b8key = abc",
           "token\u00A0=\u2003abc key\u3000:\u3000abc bearer\u2028abcdef",
           "key\xFF=abc \xE2\x80key=abc \xF0\x9F\x98\x80token=abcdef broken\xC3",
       }) {
    SCOPED_TRACE(text);
    expectSameAsSearch(text);
  }
}

TEST(SecretMaskPatterns, FindWhatThePlainSearchFindsInRandomTexts) {
  const std::vector<std::string> pieces = {"key",        "Key",    "TOKEN",  "secret",
                                           "pass",       "word",   "pwd",    "auth",
                                           "credential", "bearer", "basic",  "=",
                                           ":",          "\"",     "'",      " ",
                                           "\t",         "\n",     "&",      ",",
                                           ";",          "-",      "_",      "://",
                                           "https",      "h",      "1",      "abc",
                                           "xyz9",       "/",      "?",      "#",
                                           ".",          "+",      "\u212A", "\u017F",
                                           "\u00DF",     "\u00e9", "\u00A0", "\u65e5",
                                           "<",          ">",      "~",      "ABCDEFGHIJ0123",
                                           "\xFF"};
  std::mt19937 engine(7);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const std::size_t count = engine() % 24;
    for (std::size_t k = 0; k < count; ++k) {
      text += pieces[engine() % pieces.size()];
    }
    expectSameAsSearch(text);
    if (HasFailure()) {
      return;
    }
  }
}

} // namespace
} // namespace torvik::SecretMask::detail::secret_mask_patterns_test
