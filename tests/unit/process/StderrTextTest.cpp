/*
 * Checks how captured standard error becomes a short reason to show, without exposing known secret
 * values. The first tests join the head and tail of a capture, with a mark where bytes between
 * them were dropped, and pass the result with the known values to reason, which masks them and
 * limits lines and characters. The later tests call tail, firstErrorLine and isNoise directly and
 * check how reason chooses between the last lines and an earlier error line. Each test builds its
 * own input, so their order does not matter.
 */
#include "process/StderrText.h"

#include "platform/Unicode.h"
#include "support/ValuePieces.h"

#include <gtest/gtest.h>

namespace torvik::stderr_text_test {
namespace {

// The capture is cut at byte counts, wherever a line, a character or a secret value stands there.
TEST(StderrText, JoinsHeadAndTailWithoutShowingWhatTheCutSplit) {
  // head and tail are raw bytes from the two ends of the capture; dropped tells whether bytes
  // between them were lost. Only then does the expected text hold a mark.
  struct Case {
    const char* name;
    std::string head;
    std::string tail;
    bool dropped;
    std::string text;
  };
  // Without a drop, both sides count as one stream, so the two bytes of one character meet again.
  // With a drop, a side that has a line break loses its cut line: "token in use: amber-c" goes and
  // "ready" stays. A side without one keeps its text, except for a broken character or a combining
  // mark at the gap.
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
      {"dropped inside a character", "caf\xc3", "\xa9 bye", true, "caf\u2026 bye"},
      {"dropped inside a character of four bytes", "a\xf0\x9f\x98",
       "\x80"
       "b",
       true, "a\u2026b"},
      {"a mark whose letter was dropped", "one", "\u0301\u0302two", true, "one\u2026two"},
      {"a whole character at either side", "caf\u00e9", "\u00e9t\u00e9", true,
       "caf\u00e9\u2026\u00e9t\u00e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StderrText::joined(c.head, c.tail, c.dropped), c.text);
  }
}

// The reason of a long standard error whose middle was dropped, with a known value anywhere around
// the gap or where the 240 characters end.
TEST(StderrText, NoPieceOfAKnownValueShowsBesideTheGapOrWhereTheReasonEnds) {
  for (const test::PlantedValue& planted : test::plantedValues()) {
    const std::string& value = planted.printed;
    // With the space added, 11, 201 or 231 characters stand before the value. The last leaves nine
    // before the limit of 240, so the gap and the limit can fall close together.
    for (const std::size_t before : {std::size_t{10}, std::size_t{200}, std::size_t{230}}) {
      const std::string head = std::string(before, 'w') + " ";
      // Every byte of the value where the gap may fall, inside characters too.
      for (std::size_t split = 0; split <= value.size(); ++split) {
        SCOPED_TRACE(std::string(planted.name) + ", " + std::to_string(before) + " before, gap at byte " +
                     std::to_string(split));
        const std::string text =
            StderrText::joined(head + value.substr(0, split), value.substr(split) + " why", true);
        const std::string reason = StderrText::reason(text, 2, 240, planted.known);
        EXPECT_FALSE(test::holdsCutMask(reason)) << reason;
        for (const std::string& secret : planted.secrets) {
          // A piece of one or two characters says nothing; the third is masked.
          EXPECT_EQ(test::pieceShown(reason, secret), std::nullopt) << reason;
        }
      }
      // The whole value, one line, with the 240 characters ending anywhere near it.
      for (std::size_t lead = 225; lead <= 245; ++lead) {
        SCOPED_TRACE(std::string(planted.name) + ", whole after " + std::to_string(lead));
        // At 225, the filler and its space leave 14 characters for the value; at 239 they fill the
        // limit exactly; from 241 the filler alone passes it.
        const std::string reason =
            StderrText::reason(std::string(lead, 'w') + " " + value + " why\n", 2, 240, planted.known);
        EXPECT_FALSE(test::holdsCutMask(reason)) << reason;
        for (const std::string& secret : planted.secrets) {
          EXPECT_EQ(test::pieceShown(reason, secret), std::nullopt) << reason;
        }
      }
    }
  }
}

// The first character takes one byte and the second takes two, so the tail starts with the second
// byte of a split character. That stray byte is removed, and the rest must still be recognised as
// the end of the known value.
TEST(StderrText, AValueThatTheGapEntersTwoBytesIntoIsMaskedAfterTheMark) {
  const std::string value = "p\u00e4ssw\u00f6rd-\u03a9mega-\u043a\u043b\u044e\u044777";
  const std::string text = StderrText::joined(std::string(100, 'e'), value.substr(2) + " bye", true);
  EXPECT_EQ(StderrText::reason(text, 2, 240, {value}),
            std::string(100, 'e') + "\u2026\u2022\u2022\u2022\u2022 bye");
}

// Masking the shorter value on its own would leave "umbago-" and "-2291" readable around the dots,
// so the longer one has to be matched even when only its end is left.
TEST(StderrText, AValueInsideAnotherIsMaskedWithItBesideTheGap) {
  const std::vector<std::string> known = {"plumbago-Wizard-Falcon-2291", "Wizard-Falcon"};
  const std::string dots = "\u2022\u2022\u2022\u2022";
  EXPECT_EQ(
      StderrText::reason(StderrText::joined("zzz", "umbago-Wizard-Falcon-2291 bye", true), 2, 240, known),
      "zzz\u2026" + dots + " bye");
  // The mirrored case: only the beginning of the longer value stands before the gap, and its
  // trailing "-2" must go under the same mask.
  EXPECT_EQ(StderrText::reason(StderrText::joined("zzz plumbago-Wizard-Falcon-2", "x", true), 2, 240, known),
            "zzz " + dots + "\u2026x");
}

TEST(StderrText, ReasonPrefersTheTailWhenItHoldsTheCause) {
  const std::string text = "npm ERR! code ENOENT TypeError without colon\n"
                           "TypeError: Cannot read properties of undefined\n"
                           "    at Object.<anonymous> (/srv/index.js:3:9)\n";
  // The stack frame does not count towards the two lines, so both earlier lines fit, joined by a
  // space.
  EXPECT_EQ(StderrText::tail(text, 2, 240, false),
            "npm ERR! code ENOENT TypeError without colon TypeError: Cannot read properties of undefined");
  EXPECT_EQ(StderrText::firstErrorLine(text, 240), "TypeError: Cannot read properties of undefined");
  // The error line is already part of the tail, so it is not put in front a second time.
  EXPECT_EQ(StderrText::reason(text, 2, 240, {}), StderrText::tail(text, 2, 240, false));
}

TEST(StderrText, ReasonFallsBackToTheRawTailWhenEverythingIsNoise) {
  const std::string text =
      "Node.js v20.11.0\n    ^^^^^\n    at run (node:internal/main:1:1)\n    at next (x.js:2:2)\n";
  EXPECT_EQ(StderrText::tail(text, 2, 240, false), "");
  EXPECT_EQ(StderrText::firstErrorLine(text, 240), std::nullopt);
  // With neither a tail nor an error line, the last two lines are used although they are noise,
  // without their indentation.
  EXPECT_EQ(StderrText::reason(text, 2, 240, {}), "at run (node:internal/main:1:1) at next (x.js:2:2)");
}

TEST(StderrText, ReasonPutsTheCauseInFrontOfAnUnrelatedTail) {
  const std::string text =
      "Traceback (most recent call last):\n  File \"server.py\", line 3\nstill loading\nbye\n";
  // The last two lines do not contain the error line, so it goes first, followed by a dash.
  EXPECT_EQ(StderrText::reason(text, 2, 240, {}),
            "Traceback (most recent call last): \u2014 still loading bye");
  EXPECT_EQ(StderrText::reason("panic: boom\n", 2, 240, {}), "panic: boom");
  EXPECT_EQ(StderrText::reason("", 2, 240, {}), "");
}

TEST(StderrText, RecognisesNoise) {
  struct Case {
    const char* line;
    bool noise;
  };
  // "atlas ready" shows that beginning with "at" is not enough to make a line a stack frame.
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
  // Here the limit ends right before the word, and the result is the same.
  EXPECT_EQ(StderrText::tail("token in use: amber-cedar-88 bye", 1, 14, false), "token in use:\u2026");
  EXPECT_EQ(StderrText::firstErrorLine("error: amber-cedar-88", 9), "error:\u2026");
  // Characters, not bytes: each of these is one character of several bytes.
  const std::string accents = std::string(250, 'e') + "\u00e9\u00e9";
  // 251 of the 252 characters stay and the mark makes 252 again. Counted in bytes, the limit would
  // split the first accented character.
  EXPECT_EQ(Unicode::graphemeCount(StderrText::tail(accents, 1, 251, false)), 252u);
}

// Four lines with a limit of three: "one" is left out only if a lone carriage return ends a line
// too.
TEST(StderrText, SplitsAtEveryKindOfNewline) {
  EXPECT_EQ(StderrText::tail("one\rtwo\r\nthree\u2028four", 3, 240, false), "two three four");
}

} // namespace
} // namespace torvik::stderr_text_test
