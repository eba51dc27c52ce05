#include "masking/SecretMask.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// How known values are found in what a server or an agent wrote: whatever invisible characters and
// white space stand inside them, and wherever one value stands inside another.
namespace torvik::secret_mask_known_test {
namespace {

using namespace SecretMask;

const std::string D(dots);

struct Case {
  const char* name;
  std::string text;
  std::string shown;
  std::vector<std::string> known;
};

void expectScrub(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scrub(c.text, c.known), c.shown);
    // The known values alone mask the same here (no shape is in these texts).
    EXPECT_EQ(maskKnown(c.text, c.known), c.shown);
  }
}

TEST(SecretMaskKnown, AValueWithInvisibleCharactersInsideIsMaskedWhole) {
  const std::vector<std::string> known = {"hunter-Vex9-plum"};
  expectScrub({
      {"left-to-right mark", "note hunter-V\u200eex9-plum end", "note " + D + " end", known},
      {"right-to-left mark", "hunter\u200f-Vex9-plum", D, known},
      {"Arabic letter mark", "hunter-Vex9\u061c-plum", D, known},
      {"embedding and override", "hu\u202anter-Vex9\u202e-plum\u202c", D, known},
      {"isolates around and inside", "\u2066hunter-\u2068Vex9-plum\u2069", D, known},
      {"zero-width space, joiner and non-joiner", "h\u200bunter\u200d-V\u200cex9-plum", D, known},
      {"word joiner and byte order mark", "hunter\u2060-Vex9\ufeff-plum", D, known},
      // The value as the entry holds it may carry one too.
      {"a mark in the known value", "key hunter-Vex9-plum", "key " + D, {"hunter-V\u200eex9-plum"}},
  });
  // Launch texts are masked by where things stand, not as free text: a value there with a mark
  // inside is found all the same.
  EXPECT_EQ(url("https://h.example/run-hunter-V\u200eex9-plum/x", known),
            "https://h.example/run-" + D + "/x");
  EXPECT_EQ(commandLine("srv", {"--mode", "hunter\u2066-Vex9-plum\u2069"}, known), "srv --mode " + D);
}

TEST(SecretMaskKnown, AJoinerBetweenEmojiStaysAndAValueMatchesAcrossIt) {
  const std::string fox = "\U0001F98A";
  const std::string wolf = "\U0001F43A";
  const std::string joiner = "\u200d";
  expectScrub({
      {"joined emoji are left as they are", "pack " + fox + joiner + wolf, "pack " + fox + joiner + wolf, {}},
      {"a value without the joiner",
       "pack " + fox + joiner + wolf + "-secret9 end",
       "pack " + D + " end",
       {fox + wolf + "-secret9"}},
      {"a value with the joiner",
       "pack " + fox + wolf + "-secret9 end",
       "pack " + D + " end",
       {fox + joiner + wolf + "-secret9"}},
  });
}

TEST(SecretMaskKnown, WhiteSpaceInAValueMatchesAnyRunOfWhiteSpace) {
  const std::vector<std::string> lines = {"line1-Ruby\nline2-Topaz"};
  expectScrub({
      {"printed as it is", "got line1-Ruby\nline2-Topaz here", "got " + D + " here", lines},
      {"joined with a space", "got line1-Ruby line2-Topaz here", "got " + D + " here", lines},
      {"indented", "got line1-Ruby\n    line2-Topaz here", "got " + D + " here", lines},
      {"CR LF", "got line1-Ruby\r\nline2-Topaz here", "got " + D + " here", lines},
      {"a tab for a space", "bad tab\tSeparated-99 key", "bad " + D + " key", {"tab Separated-99"}},
      {"a space for a tab", "bad tab Separated-99 key", "bad " + D + " key", {"tab\tSeparated-99"}},
      {"spaces beyond ASCII",
       "bad tab\u00a0\u3000Separated-99 key",
       "bad " + D + " key",
       {"tab Separated-99"}},
      {"but not no space at all", "bad tabSeparated-99 key", "bad tabSeparated-99 key", {"tab Separated-99"}},
      // A value that begins with white space is not a number, and its white space is masked with it.
      {"leading white space", "port  123456 open", "port" + D + " open", {"  123456"}},
  });
}

TEST(SecretMaskKnown, EachUsableLineOfAValueIsAValueToo) {
  const std::string body = "mNvXqoqT9jk2pqL/9Yg5s8F8hNzWk9bZw3oRk+eF/yp0lHzQ==";
  const std::string key =
      "-----BEGIN PRIVATE KEY-----\n" + body + "\n  " + body.substr(4) + "x\n-----END PRIVATE KEY-----\n";
  expectScrub({
      {"one line of a private key", "Error: bad key - " + body, "Error: bad key - " + D, {key}},
      {"an indented line", "got " + body.substr(4) + "x", "got " + D, {key}},
      {"one line of two", "line1-Ruby printed", D + " printed", {"line1-Ruby\nline2-Topaz"}},
      {"lines too short to tell", "ok and no", "ok and no", {"ok\nno\nline2-Topaz"}},
  });
}

TEST(SecretMaskKnown, OverlappingValuesAreMaskedAsOneStretch) {
  const std::vector<std::string> nested = {"Wizard-Falcon", "plumbago-Wizard-Falcon-2291"};
  expectScrub({
      {"inner given first", "a plumbago-Wizard-Falcon-2291 b", "a " + D + " b", nested},
      {"inner alone", "a Wizard-Falcon b", "a " + D + " b", nested},
      {"overlapping, neither inside the other",
       "x abcdef-ghijkl y",
       "x " + D + " y",
       {"abcdef-gh", "ef-ghijkl"}},
      {"one value over and over", "xyzxyzxyz!", D + "!", {"xyzxyz"}},
      {"two side by side stay two masks", "abcdefghijkl", D + D, {"abcdef", "ghijkl"}},
      // Where a cut took the rest of the outer value, the inner one does not hide what is left of it.
      {"a beginning cut before an ellipsis", "zzz plumbago-Wizard-Falcon-2\u2026", "zzz " + D + "\u2026",
       nested},
      {"an end cut after an ellipsis", "\u2026umbago-Wizard-Falcon-2291 zzz", "\u2026" + D + " zzz", nested},
  });
}

TEST(SecretMaskKnown, PiecesBesideAnEllipsisAreFoundInAnyScript) {
  const std::string value = "p\u00e4ssw\u00f6rd-\u03a9mega-\u043a\u043b\u044e\u044777";
  expectScrub({
      {"an end after",
       "\u2026ssw\u00f6rd-\u03a9mega-\u043a\u043b\u044e\u044777 bye",
       "\u2026" + D + " bye",
       {value}},
      {"three characters of more bytes", "\u2026\u043b\u044e\u044777", "\u2026" + D, {value}},
      {"two characters tell nothing", "\u202677", "\u202677", {value}},
      {"an end with a line break inside",
       "\u2026Ruby\nline2-Topaz",
       "\u2026" + D,
       {"line1-Ruby\nline2-Topaz"}},
      {"many ellipses, none beside a value",
       "\u2026\u2026\u2026 and \u2026",
       "\u2026\u2026\u2026 and \u2026",
       {value}},
  });
}

} // namespace
} // namespace torvik::secret_mask_known_test
