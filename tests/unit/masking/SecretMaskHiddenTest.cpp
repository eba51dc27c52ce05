#include "masking/SecretMask.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// What the masks hide, collected as known values: a server that echoes its command line or URL
// must find those values masked in what it says.
namespace torvik::secret_mask_hidden_test {
namespace {

using namespace SecretMask;
using Values = std::vector<std::string>;

const std::string D(dots);

TEST(SecretMaskHidden, CommandLineGivesEveryValueItMasks) {
  struct Case {
    const char* name;
    std::optional<std::string> command;
    std::vector<std::string> args;
    Values hidden;
  };
  for (const auto& c : std::vector<Case>{
           {"value of a secret flag", "python", {"server.py", "--api-key", "hunter2pass"}, {"hunter2pass"}},
           {"secret flag in other words", "python", {"server.py", "--client-secret", "abcdef9"}, {"abcdef9"}},
           {"the k flag", "python", {"server.py", "-k", "kval123"}, {"kval123"}},
           {"header flag: value and its last word",
            "mcp-remote",
            {"-H", "Authorization: Bearer abcdef123"},
            {"Bearer abcdef123", "abcdef123"}},
           {"header line without a name", std::nullopt, {"--header", "opaque-value1"}, {"opaque-value1"}},
           {"assignment with a secret name", std::nullopt, {"SERVICE_TOKEN=hunter2pass"}, {"hunter2pass"}},
           {"flag with its secret value", std::nullopt, {"--password=hunter2pass"}, {"hunter2pass"}},
           {"secret header-like argument", std::nullopt, {"X-Api-Key:hunter2pass"}, {"hunter2pass"}},
           {"token-like argument", std::nullopt, {"abcd1234efgh5678"}, {"abcd1234efgh5678"}},
           {"free text", std::nullopt, {"--message=Bearer abcdefgh"}, {"abcdefgh"}},
           {"URL parts, decoded too",
            std::nullopt,
            {"https://someone:pa%24%24word@h/x?q=query-v1#fragment1"},
            {"someone", "pa$$word", "pa%24%24word", "query-v1", "fragment1"}},
           {"command", std::string("TOKEN=abcdefgh run"), {}, {"abcdefgh"}},
           {"each value once",
            std::nullopt,
            {"--token", "hunter2pass", "--key", "hunter2pass"},
            {"hunter2pass"}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hiddenInCommandLine(c.command, c.args), c.hidden);
  }
}

// Only values worth masking wherever they stand: anything shorter, a plain word, a number or a
// variable's name would take ordinary words out of every text of the entry.
TEST(SecretMaskHidden, CommandLineGivesNoValueTooPlainToMaskEverywhere) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--token", "abc12"},
           {"--private", "production"},
           {"--api-key", "123456"},
           {"--secret", "${SERVICE_SECRET}"},
           {"--port", "3000", "--config", "notes.txt", "-y", "@scope/server"},
           {"https://h/mcp?k=v"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(hiddenInCommandLine(std::string("run"), args), Values{});
  }
}

TEST(SecretMaskHidden, URLGivesEveryPartItMasks) {
  EXPECT_EQ(hiddenInURL("https://someone:secretpw@h/v1/T0123ABCDE?tenant=acme-corp&flag#section1"),
            (Values{"someone", "secretpw", "acme-corp", "T0123ABCDE", "section1"}));
  EXPECT_EQ(hiddenInURL("https://h/mcp"), Values{});
  // Refused by the parser for its port, but its user information is masked all the same.
  EXPECT_EQ(hiddenInURL("redis://:mypassword@localhost:${REDIS_PORT}/0"), Values{"mypassword"});
}

TEST(SecretMaskHidden, WhatALaunchLineHidesStaysHiddenInTheServersOwnWords) {
  const std::vector<std::string> args = {"server.py", "--api-key", "hunter2pass", "--client-secret",
                                         "abcdef9",   "-k",        "kval123"};
  const std::string said = "Error: refused --api-key hunter2pass --client-secret abcdef9 -k kval123";
  EXPECT_EQ(scrub(said), said) << "no shape gives them away";
  EXPECT_EQ(scrub(said, hiddenInCommandLine(std::string("python"), args)),
            "Error: refused --api-key " + D + " --client-secret " + D + " -k " + D);
}

// Output quoted in a reason is cut to a length and ends in an ellipsis there, and a long output
// whose middle was dropped goes on after one: the part of a known value that the cut split must
// not show on either side.
TEST(SecretMaskHidden, AKnownValueCutAtAnEllipsisIsMasked) {
  struct Case {
    const char* name;
    std::string text;
    std::string masked;
  };
  const std::vector<Case> cases = {
      {"its beginning before", "refused --api-key hunter2\u2026", "refused --api-key " + D + "\u2026"},
      {"a short beginning", "refused hun\u2026 \u2014 then", "refused " + D + "\u2026 \u2014 then"},
      {"inside a word", "key x-hunter2p\u2026", "key x-" + D + "\u2026"},
      {"its end after", "\u2026r2pass bye", "\u2026" + D + " bye"},
      {"its end inside a word", "\u2026er2pass, bye", "\u2026" + D + ", bye"},
      {"both sides of one cut", "hunt\u2026pass", D + "\u2026" + D},
      {"a value with a space, cut after it", "token two wor\u2026", "token " + D + "\u2026"},
      {"a value with a space, cut before it", "\u2026o words bye", "\u2026" + D + " bye"},
      {"two characters tell nothing", "refused hu\u2026ss", "refused hu\u2026ss"},
      {"only where a cut is", "Loading hunter2 files", "Loading hunter2 files"},
      {"the whole value", "refused hunter2pass\u2026", "refused " + D + "\u2026"},
  };
  const Values known = {"hunter2pass", "two words"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scrub(c.text, known), c.masked);
    EXPECT_EQ(maskKnown(c.text, known), c.masked);
  }
}

} // namespace
} // namespace torvik::secret_mask_hidden_test
