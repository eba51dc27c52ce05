/*
 * Checks how long failure texts and group states become one short line for display.
 * ShortReason::from matches the start of a reason against known prefixes, clip limits what is
 * shown, and line picks the text for a whole group from its state, issues, sessions and sources.
 * The remaining tests cover how agents are named or counted in such a line. The expected strings
 * are exact, so a change of wording has to be made here as well.
 */
#include "model/ShortReason.h"

#include "WordingFixtures.h"

#include <gtest/gtest.h>

namespace torvik::short_reason_test {
namespace {

using test::source;

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

// Exactly as long as the limit of clip, so one more character forces a cut.
const std::string kSixty = repeat("a", 60);
const std::string kEllipsis = "\u2026";

TEST(ShortReason, FailureTextsFollowThePrefixTableInOrder) {
  struct Case {
    const char* name;
    std::string reason;
    HealthState state;
    std::string expected;
  };
  // The part after the dash is dropped only when a prefix matches; an unmatched text keeps it.
  // Special spawn errors such as "Command not found" must be tested before the general "Spawn
  // error: ", which would otherwise show the raw detail. The state changes only the time-out
  // wording here: 30.0s becomes "Slow: no answer in 30 s" when degraded and "No answer in 30 s"
  // when broken. In the last row the 17 characters of "Could not start: " count toward the limit,
  // leaving 43 for the detail.
  const Case cases[] = {
      {"sign-in", "Needs authentication (HTTP 401) \u2014 token expired", HealthState::degraded,
       "Needs sign-in"},
      {"signed in by agent", "Signed in by the agent", HealthState::degraded, "Signed in by the agent"},
      {"variable with rest dropped", "Uses ${GITHUB_TOKEN}, which is not set", HealthState::degraded,
       "Not checked: uses ${GITHUB_TOKEN}"},
      {"variable without brace falls to the whole text", "Uses ${GITHUB_TOKEN which is not set",
       HealthState::degraded, "Uses ${GITHUB_TOKEN which is not set"},
      {"command not found", "Spawn error: Command not found: uvx \u2014 install it", HealthState::broken,
       "Could not start: command not found"},
      {"not executable", "Spawn error: Not executable: /x", HealthState::broken,
       "Could not start: not executable"},
      {"missing command", "Spawn error: Missing command", HealthState::broken,
       "Could not start: no command set"},
      {"other spawn error", "Spawn error: Permission denied", HealthState::broken,
       "Could not start: Permission denied"},
      {"time-out degraded", "Timed out after 30.0s \u2014 still loading", HealthState::degraded,
       "Slow: no answer in 30 s"},
      {"time-out broken", "Timed out after 30.0s \u2014 still loading", HealthState::broken,
       "No answer in 30 s"},
      {"time-out keeps a fraction", "Timed out after 2.5s", HealthState::broken, "No answer in 2.5 s"},
      {"non-zero exit", "Non-zero exit (1)", HealthState::broken, "Quit on start (exit 1)"},
      {"exited after start", "Exited after start (137) \u2014 killed", HealthState::broken,
       "Quit after starting (exit 137)"},
      {"handshake", "Handshake rejected: bad version", HealthState::broken, "Refused the handshake"},
      {"invalid url", "Invalid URL: ht!tp", HealthState::broken, "Bad address in config"},
      {"protocol", "Protocol error: not JSON", HealthState::broken, "Unexpected reply"},
      {"no response", "No response from server", HealthState::broken, "No response"},
      {"http status", "HTTP 401 Unauthorized", HealthState::broken, "Server error (HTTP 401)"},
      {"http without status", "HTTP Bad Gateway", HealthState::broken, "HTTP Bad Gateway"},
      {"head trimmed before matching", "  \n Invalid URL: x", HealthState::broken, "Bad address in config"},
      {"unmatched keeps its tail", "Something odd \u2014 with detail", HealthState::broken,
       "Something odd \u2014 with detail"},
      {"prefix tests are case-sensitive", "timed out after 3s", HealthState::broken, "timed out after 3s"},
      {"unmatched long text is clipped", kSixty + "bc", HealthState::broken, kSixty + kEllipsis},
      {"long spawn detail is clipped", "Spawn error: " + kSixty, HealthState::broken,
       "Could not start: " + repeat("a", 43) + kEllipsis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortReason::from(c.reason, c.state), c.expected);
  }
}

TEST(ShortReason, ClipKeepsTheFirstLineAndSixtyCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Cutting by code points would separate the accent from its letter.
  const std::string accented = repeat("a", 59) + "e\u0301"; // 60 characters, 61 code points
  // Three emoji held together by two joiners: five code points that count as one character.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  // The ellipsis comes on top of the sixty characters. With 59 letters and two spaces the cut
  // falls after the first space, which is trimmed, so 59 letters and the ellipsis remain. Leading
  // empty lines are skipped, and later lines are dropped without an ellipsis. U+2028 and U+0085
  // end a line just as a newline does.
  const Case cases[] = {
      {"exactly sixty", kSixty, kSixty},
      {"sixty-one", kSixty + "b", kSixty + kEllipsis},
      {"cut keeps a combining accent with its letter", accented + "xyz", accented + kEllipsis},
      {"cut never splits a joined emoji", repeat("a", 59) + family + "tail",
       repeat("a", 59) + family + kEllipsis},
      {"trailing space at the cut is trimmed", repeat("a", 59) + "  bcd", repeat("a", 59) + kEllipsis},
      {"first non-empty line", "\n\n  first line \t\r\nsecond", "first line"},
      {"line separator", "one\u2028two", "one"},
      {"next line", "one\u0085two", "one"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortReason::clip(c.text), c.expected);
  }
}

// Leaves everything but name and state at its default, so a case differs from a bare group only in
// what it sets itself.
ServerGroup group(HealthState state) {
  ServerGroup g;
  g.name = "github";
  g.state = state;
  return g;
}

TEST(ShortReason, GroupLineFollowsTheState) {
  struct Case {
    const char* name;
    ServerGroup group;
    std::optional<std::string> expected;
  };
  auto degradedWithIssue = group(HealthState::degraded);
  // The second issue must not show up: only the first one is turned into the line.
  degradedWithIssue.issues = {{"Code", "Timed out after 20s", "npx x"}, {"Cursor", "HTTP 500", ""}};
  auto brokenWithIssue = group(HealthState::broken);
  brokenWithIssue.issues = {{"Code", "Timed out after 20s", "npx x"}};

  // Carries both dropped sessions and differences, so the result shows which of them goes first.
  auto healthyWithDrops = group(HealthState::healthy);
  healthyWithDrops.sessionDrops = {{"/a", test::at(1)}, {"/b", test::at(2)}};
  healthyWithDrops.differs = {{"Cursor", "npx other"}};
  auto healthyDiffers = group(HealthState::healthy);
  healthyDiffers.differs = {{"Cursor", "npx other"}};
  auto healthyOff = group(HealthState::healthy);
  healthyOff.sources = {source("Windsurf"), source("Code", TransportKind::stdio, HealthState::off),
                        source("Cursor", TransportKind::stdio, HealthState::off)};
  // Has the same sources as healthyOff. Only the group state differs, which shows that the note on
  // turned-off agents belongs to healthy groups.
  auto allOff = healthyOff;
  allOff.state = HealthState::off;

  auto needsApp = group(HealthState::needsApp);
  needsApp.needsAppName = "Figma";

  auto pausedAwaitingFile = group(HealthState::paused);
  auto waiting = source("Code", TransportKind::stdio, HealthState::paused);
  waiting.awaitingFileOK = true;
  pausedAwaitingFile.sources = {waiting};
  // Adds a second paused source that is not waiting for its file. That one source is enough to
  // suppress the hint, even though the first still waits.
  auto pausedByUser = pausedAwaitingFile;
  pausedByUser.sources.push_back(source("Cursor", TransportKind::stdio, HealthState::paused));
  auto pausedPlain = group(HealthState::paused);
  pausedPlain.sources = {source("Cursor", TransportKind::stdio, HealthState::paused)};

  // An empty optional means that the group shows no line at all, which is not the same as an empty
  // text. Degraded and broken groups without issues still get a word of their own, so trouble is
  // never silent.
  const Case cases[] = {
      {"unknown", group(HealthState::unknown), std::nullopt},
      {"self-managed", group(HealthState::selfManaged), std::nullopt},
      {"off", group(HealthState::off), std::nullopt},
      {"degraded without issues", group(HealthState::degraded), "Slow"},
      {"broken without issues", group(HealthState::broken), "Broken"},
      {"degraded reads its first issue as degraded", degradedWithIssue, "Slow: no answer in 20 s"},
      {"broken reads its first issue as broken", brokenWithIssue, "No answer in 20 s"},
      {"healthy with drops before differences", healthyWithDrops,
       "Lost in 2 open Claude Code sessions: run /mcp there"},
      {"healthy with differences", healthyDiffers, "Set up differently in Cursor"},
      {"healthy turned off in two agents", healthyOff, "Off in Claude Code and Cursor"},
      {"off in every agent", allOff, std::nullopt},
      {"plain healthy", group(HealthState::healthy), std::nullopt},
      {"needs its named app", needsApp, "Needs Figma open"},
      {"needs an unnamed app", group(HealthState::needsApp), "Needs its app open"},
      {"paused awaiting the file", pausedAwaitingFile, "Found by the scan: Allow this file to check it"},
      {"paused by the user beside a waiting file", pausedByUser, std::nullopt},
      {"paused by the user", pausedPlain, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortReason::line(c.group), c.expected);
  }
}

TEST(ShortReason, CountedLinesNameAgentsByTheirDisplayNames) {
  EXPECT_EQ(ShortReason::sessionDropLine({{"/a", test::at(1)}}),
            "Lost in 1 open Claude Code session: run /mcp there");

  // One or two agents are named and three are counted. Repeats are kept here, unlike in offNote:
  // two entries for "Code (app)" name it twice. The display name replaces "Code" but keeps the
  // "(app)" ending.
  EXPECT_EQ(ShortReason::differs({}), "Set up the same everywhere");
  EXPECT_EQ(ShortReason::differs({{"Code", "x"}}), "Set up differently in Claude Code");
  EXPECT_EQ(ShortReason::differs({{"Code (app)", "x"}, {"Code (app)", "y"}}),
            "Set up differently in Claude Code (app) and Claude Code (app)");
  EXPECT_EQ(ShortReason::differs({{"Code", "x"}, {"Cursor", "y"}, {"Codex", "z"}}),
            "Set up differently in 3 agents");

  auto g = group(HealthState::healthy);
  g.sources = {source("Code", TransportKind::stdio, HealthState::off),
               source("Code", TransportKind::stdio, HealthState::off)};
  EXPECT_EQ(ShortReason::offNote(g), "Off in Claude Code") << "repeats are dropped";
  // The group now grows to four sources from three agents, so the expected count of 3 shows that
  // repeats are removed before counting.
  g.sources.push_back(source("Cursor", TransportKind::stdio, HealthState::off));
  g.sources.push_back(source("Codex", TransportKind::stdio, HealthState::off));
  EXPECT_EQ(ShortReason::offNote(g), "Off in 3 agents");
}

} // namespace
} // namespace torvik::short_reason_test
