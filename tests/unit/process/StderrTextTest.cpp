#include "process/StderrText.h"

#include "platform/Unicode.h"

#include <gtest/gtest.h>

namespace torvik::stderr_text_test {
namespace {

// The capture is cut at byte counts, wherever a line, a character or a secret value stands there.
TEST(StderrText, JoinsHeadAndTailWithoutShowingWhatTheCutSplit) {
  struct Case {
    const char* name;
    std::string head;
    std::string tail;
    bool dropped;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no tail", "head", "", false, "head"},
      {"nothing dropped: one stream", "token in use: amber-c", "edar-88 bye\n", false,
       "token in use: amber-cedar-88 bye\n"},
      {"a character split by the cut", "caf\xc3", "\xa9\n", false, "caf\u00e9\n"},
      {"invalid bytes", "bad \xff", "", false, "bad \uFFFD"},
      {"dropped: the cut lines are left out", "ready\ntoken in use: amber-c", "rain\nlast words\n", true,
       "ready\n\u2026\nlast words\n"},
      {"dropped after a whole line", "ready\n", "amber\nlast\n", true, "ready\n\u2026\nlast\n"},
      {"dropped inside one long line", "token amber-c", "edar-88 bye", true,
       "token amber-c\u2026edar-88 bye"},
      {"a head of one line", "one line", "x\nlast\n", true, "one line\u2026\nlast\n"},
      {"other line breaks", "a\r\nb-cut", "cut\u2028z", true, "a\r\n\u2026\nz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StderrText::joined(c.head, c.tail, c.dropped), c.text);
  }
}

TEST(StderrText, ReasonPrefersTheTailWhenItHoldsTheCause) {
  const std::string text = "npm ERR! code ENOENT TypeError without colon\n"
                           "TypeError: Cannot read properties of undefined\n"
                           "    at Object.<anonymous> (/srv/index.js:3:9)\n";
  EXPECT_EQ(StderrText::tail(text, 2, 240, false),
            "npm ERR! code ENOENT TypeError without colon TypeError: Cannot read properties of undefined");
  EXPECT_EQ(StderrText::firstErrorLine(text, 240), "TypeError: Cannot read properties of undefined");
  EXPECT_EQ(StderrText::reason(text, 2, 240), StderrText::tail(text, 2, 240, false));
}

TEST(StderrText, ReasonFallsBackToTheRawTailWhenEverythingIsNoise) {
  const std::string text =
      "Node.js v20.11.0\n    ^^^^^\n    at run (node:internal/main:1:1)\n    at next (x.js:2:2)\n";
  EXPECT_EQ(StderrText::tail(text, 2, 240, false), "");
  EXPECT_EQ(StderrText::firstErrorLine(text, 240), std::nullopt);
  EXPECT_EQ(StderrText::reason(text, 2, 240), "at run (node:internal/main:1:1) at next (x.js:2:2)");
}

TEST(StderrText, ReasonPutsTheCauseInFrontOfAnUnrelatedTail) {
  const std::string text =
      "Traceback (most recent call last):\n  File \"server.py\", line 3\nstill loading\nbye\n";
  EXPECT_EQ(StderrText::reason(text, 2, 240), "Traceback (most recent call last): \u2014 still loading bye");
  EXPECT_EQ(StderrText::reason("panic: boom\n", 2, 240), "panic: boom");
  EXPECT_EQ(StderrText::reason("", 2, 240), "");
}

TEST(StderrText, RecognisesNoise) {
  struct Case {
    const char* line;
    bool noise;
  };
  const Case cases[] = {
      {"^^^^^ ~~~", true},
      {"----", true},
      {"at foo (bar.js:1:1)", true},
      {"Node.js v22.1.0", true},
      {"atlas ready", false},
      {"error: failed", false},
      {"\u2500\u2500\u2500 \u2192", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StderrText::isNoise(c.line), c.noise);
  }
}

TEST(StderrText, CutsAfterExactlyTheLimit) {
  const std::string longLine(300, 'x');
  const std::string tail = StderrText::tail(longLine, 2, 240, false);
  EXPECT_EQ(tail, std::string(240, 'x') + "\u2026");
  // A word that the limit falls in is left out whole.
  EXPECT_EQ(StderrText::tail("token in use: amber-cedar-88 bye", 1, 22, false), "token in use:\u2026");
  EXPECT_EQ(StderrText::tail("token in use: amber-cedar-88 bye", 1, 14, false), "token in use:\u2026");
  EXPECT_EQ(StderrText::firstErrorLine("error: amber-cedar-88", 9), "error:\u2026");
  // Characters, not bytes: each of these is one character of several bytes.
  const std::string accents = std::string(250, 'e') + "\u00e9\u00e9";
  EXPECT_EQ(Unicode::graphemeCount(StderrText::tail(accents, 1, 251, false)), 252u);
}

TEST(StderrText, SplitsAtEveryKindOfNewline) {
  EXPECT_EQ(StderrText::tail("one\rtwo\r\nthree\u2028four", 3, 240, false), "two three four");
}

} // namespace
} // namespace torvik::stderr_text_test
