/*
 * Pins the exact wording shown for a server, from small phrases up to sentences drawn from a whole
 * ServerGroup. Several tests run a table of cases through one CardText function, with SCOPED_TRACE
 * naming the case that failed. The groups are built by hand inside each test and passed as
 * arguments, so no test depends on another. The comma-and-"and" joining checked first comes back
 * in the sentences about differing agents, where stored labels such as Code appear as display
 * names such as Claude Code. A changed word, separator or rounding rule shows up here as a failed
 * comparison.
 */
#include "model/CardText.h"

#include "WordingFixtures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace torvik::card_text_test {
namespace {

using test::at;
using test::source;
using TK = TransportKind;
using HS = HealthState;

TEST(CardTextProse, ListJoinsWithCommasAndAnd) {
  // An empty list gives empty text, not a stray "and". The last pair is joined without a comma
  // before "and", however long the list is.
  EXPECT_EQ(CardText::list({}), "");
  EXPECT_EQ(CardText::list({"a"}), "a");
  EXPECT_EQ(CardText::list({"a", "b"}), "a and b");
  EXPECT_EQ(CardText::list({"a", "b", "c", "d"}), "a, b, c and d");
}

TEST(CardTextProse, ShortPathWritesTheHomeFolderAsTilde) {
  struct Case {
    const char* path;
    const char* home;
    const char* shown;
  };
  // The home folder has to match as whole path components: /home/ann must not shorten
  // /home/anna/mcp.json to ~a/mcp.json. A trailing slash survives as "~/", and an empty home
  // switches the shortening off, since an empty prefix would otherwise match every path.
  const Case cases[] = {
      {"/home/ann/.cursor/mcp.json", "/home/ann", "~/.cursor/mcp.json"},
      {"/home/ann", "/home/ann", "~"},
      {"/home/ann/", "/home/ann", "~/"},
      {"/home/anna/mcp.json", "/home/ann", "/home/anna/mcp.json"},
      {"/srv/mcp.json", "/home/ann", "/srv/mcp.json"},
      {"/home/ann/mcp.json", "", "/home/ann/mcp.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CardText::shortPath(c.path, c.home), c.shown);
  }
}

TEST(CardTextProse, AgentLabelReversesTheDisplayNames) {
  // Maps a display name back to the stored label. The match is exact and case-sensitive, so
  // "claude code" is returned unchanged, as is a name like Cursor that has no separate label.
  EXPECT_EQ(CardText::agentLabel("Claude Code"), "Code");
  EXPECT_EQ(CardText::agentLabel("Codex / ChatGPT desktop"), "Codex");
  EXPECT_EQ(CardText::agentLabel("Gemini CLI"), "gemini");
  EXPECT_EQ(CardText::agentLabel("Cursor"), "Cursor");
  EXPECT_EQ(CardText::agentLabel("claude code"), "claude code");
}

TEST(CardTextProse, TransportsAreDistinctInFirstSeenOrder) {
  ServerGroup group;
  // The second stdio source must add nothing, and http stays ahead of sse because Zed comes before
  // Amp. Sorting or a set ordered by enum value could break that order.
  group.sources = {source("Cursor", TK::stdio), source("Zed", TK::http), source("Code", TK::stdio),
                   source("Amp", TK::sse)};
  EXPECT_EQ(CardText::transports(group), "stdio / http / sse");
  EXPECT_EQ(CardText::transports(ServerGroup{}), "");
}

TEST(CardTextHeader, SubLineJoinsToolsTransportsCheckAndSlowStart) {
  // A fixed time instead of the clock keeps "checked 5 min ago" exact, because lastChecked is set
  // to this value minus five minutes.
  const Date now = at(1773576000);
  struct Case {
    const char* name;
    HS state;
    int tools;
    bool checked;
    std::optional<double> slow;
    bool withSource;
    const char* line;
  };
  // Each row drops or swaps a part of the line. Zero tools reads "No tools yet" and one tool takes
  // the singular. The slow start of 30.0 is left out when the state is degraded, and paused
  // replaces the check time even though lastChecked is set. Without sources the transport part
  // disappears together with its separator, so no doubled dot remains.
  const Case cases[] = {
      {"healthy and slow", HS::healthy, 3, true, 12.4, true,
       "3 tools \u00B7 stdio \u00B7 checked 5 min ago \u00B7 Slow to start (over 12 s)"},
      {"one tool, never checked", HS::unknown, 1, false, std::nullopt, true,
       "1 tool \u00B7 stdio \u00B7 not checked yet"},
      {"degraded leaves out the slow start", HS::degraded, 0, true, 30.0, true,
       "No tools yet \u00B7 stdio \u00B7 checked 5 min ago"},
      {"paused never says when", HS::paused, 2, true, std::nullopt, true,
       "2 tools \u00B7 stdio \u00B7 paused"},
      {"self-managed without sources", HS::selfManaged, 0, true, std::nullopt, false,
       "No tools yet \u00B7 not checked by torvik"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerGroup group;
    group.state = c.state;
    for (int i = 0; i < c.tools; ++i) {
      group.tools.push_back({"tool" + std::to_string(i), ""});
    }
    if (c.checked) {
      group.lastChecked = now - std::chrono::minutes(5);
    }
    group.slowStartSeconds = c.slow;
    if (c.withSource) {
      group.sources = {source("Cursor")};
    }
    EXPECT_EQ(CardText::subLine(group, now), c.line);
  }
}

TEST(CardTextHeader, SlowStartNoteRoundsHalvesAwayFromZero) {
  // No value, zero, negatives, NaN and infinity all give no note. 12.5 tells the rounding rule
  // apart from round-half-to-even, which would give 12 instead of 13. The check for a positive
  // value comes before rounding, so 0.4 still yields a note although it is shown as 0.
  const std::pair<std::optional<double>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {0.0, std::nullopt},
      {-3.0, std::nullopt},
      {std::nan(""), std::nullopt},
      {HUGE_VAL, std::nullopt},
      {12.5, "Slow to start (over 13 s)"},
      {12.49, "Slow to start (over 12 s)"},
      {0.4, "Slow to start (over 0 s)"},
  };
  for (const auto& [seconds, note] : cases) {
    // A missing value is traced as -1, since an optional can't be printed here as a plain number.
    SCOPED_TRACE(seconds.value_or(-1));
    EXPECT_EQ(CardText::slowStartNote(seconds), note);
  }
}

TEST(CardTextProblems, BoxesFollowStateAndDifferences) {
  struct Case {
    const char* name;
    HS state;
    bool differs, acknowledged;
    std::vector<CardText::Problem> boxes;
  };
  using P = CardText::Problem;
  // The why box goes with broken and degraded and comes first. When both kinds of difference are
  // present, a broken group shows differs and drops marked, while an off group does the reverse. A
  // paused group shows no box even though it differs.
  const Case cases[] = {
      {"broken and different", HS::broken, true, true, {P::why, P::differs}},
      {"degraded with marked differences", HS::degraded, false, true, {P::why, P::marked}},
      {"healthy and different", HS::healthy, true, false, {P::differs}},
      {"off and different shows the marked box", HS::off, true, true, {P::marked}},
      {"paused and different", HS::paused, true, false, {}},
      {"healthy", HS::healthy, false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerGroup group;
    group.state = c.state;
    if (c.differs) {
      group.differs = {{"Cursor", "npx a"}};
    }
    if (c.acknowledged) {
      group.acknowledgedDiffers = {{"Zed", "npx b"}};
    }
    EXPECT_EQ(CardText::problems(group), c.boxes);
  }
}

TEST(CardTextProblems, WhyTitleTakesTheFirstRuleThatApplies) {
  struct Case {
    HS state;
    const char* reason;
    const char* title;
  };
  // The state is tested before the reason: the same HTTP 401 text gives "Why it needs sign-in" for
  // a degraded group but "Why it is broken" for a broken one. A degraded group whose reason fits
  // none of the special wordings falls through to "Why it is slow".
  const Case cases[] = {
      {HS::degraded, "Needs authentication (HTTP 401)", "Why it needs sign-in"},
      {HS::degraded, "Uses ${TOKEN}", "Why it is not checked"},
      {HS::degraded, "Signed in by the agent", "Why it is not checked"},
      {HS::degraded, "Not checked: no command or url in the config", "Why it is not checked"},
      {HS::broken, "Needs authentication (HTTP 401)", "Why it is broken"},
      {HS::degraded, "Timed out after 20s", "Why it is slow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    ServerGroup group;
    group.state = c.state;
    group.issues = {{"Cursor", c.reason, ""}};
    EXPECT_EQ(CardText::whyTitle(group), c.title);
  }
}

TEST(CardTextProblems, WhyLinesAndFailingPathNameTheFailingDeclarations) {
  ServerGroup group;
  group.state = HS::broken;
  // One line is expected per issue, in order. The suffix "(app)" is kept while the label before it
  // turns into the display name, and the command "npx x" is left out of the line.
  group.issues = {{"Cursor", "Timed out after 30s", "npx x"}, {"Code (app)", "Non-zero exit (1)", ""}};
  EXPECT_EQ(CardText::whyLines(group), (std::vector<std::string>{"Cursor: Timed out after 30s",
                                                                 "Claude Code (app): Non-zero exit (1)"}));

  auto healthy = source("Zed");
  auto failingWithoutPath = source("Cursor", TK::stdio, HS::broken);
  // A failing source with no path has nothing to open, so the search must go past it to the next
  // failing one. Degraded counts as failing here, just like broken.
  failingWithoutPath.path.clear();
  auto failing = source("Code", TK::stdio, HS::degraded);
  group.sources = {healthy, failingWithoutPath, failing};
  EXPECT_EQ(CardText::failingConfigPath(group), failing.path);
  group.sources = {healthy};
  EXPECT_EQ(CardText::failingConfigPath(group), std::nullopt);
}

// One row for the sentence test: sources holds every declaration, and differs holds the labels
// that become entries in group.differs.
struct DiffersCase {
  const char* name;
  std::vector<GroupSource> sources;
  std::vector<std::string> differs;
  const char* sentence;
};

TEST(CardTextDiffers, SentenceNamesTheOddAgentsAndWhatTheyPointAt) {
  // The fourth argument of source() is the key that sorts agents into camps. Stdio throughout
  // gives "command", http and sse together give "address", and a mix of both gives "servers". When
  // some agents are not listed as different, the odd ones are set against the rest; when all are
  // listed, the camps are compared with each other. Camp order follows the sources: Code is last
  // in differs but first in the sources, so it opens the sentence. Zed listed twice is named once,
  // and yul affects neither the names nor the noun.
  const DiffersCase cases[] = {
      {"one odd agent against the others, all remote",
       {source("Zed", TK::http, HS::healthy, "z"), source("Cursor", TK::http, HS::healthy, "a"),
        source("VS Code", TK::sse, HS::healthy, "a"), source("Code", TK::http, HS::healthy, "a")},
       {"Zed"},
       "Zed points at a different address than Cursor, VS Code and Claude Code."},
      {"two odd agents against one",
       {source("Zed", TK::stdio, HS::healthy, "z"), source("Cursor", TK::stdio, HS::healthy, "z"),
        source("Code", TK::stdio, HS::healthy, "a")},
       {"Zed", "Cursor", "Zed"},
       "Zed and Cursor point at a different command than Claude Code."},
      {"yul is left out of the comparison",
       {source("Cursor", TK::stdio, HS::healthy, "c"), source("Code", TK::stdio, HS::healthy, "a"),
        source("yul", TK::http, HS::healthy, "y")},
       {"Cursor"},
       "Cursor points at a different command than Claude Code."},
      {"two camps",
       {source("Cursor", TK::stdio, HS::healthy, "a"), source("Zed", TK::stdio, HS::healthy, "a"),
        source("Code", TK::stdio, HS::healthy, "b")},
       {"Cursor", "Zed", "Code"},
       "Cursor and Zed use one command, Claude Code another."},
      {"two camps, one agent first",
       {source("Code", TK::http, HS::healthy, "b"), source("Cursor", TK::http, HS::healthy, "a"),
        source("Zed", TK::http, HS::healthy, "a")},
       {"Cursor", "Zed", "Code"},
       "Claude Code uses one address, Cursor and Zed another."},
      {"four camps of mixed transports",
       {source("Cursor", TK::stdio, HS::healthy, "1"), source("Zed", TK::http, HS::healthy, "2"),
        source("VS Code", TK::stdio, HS::healthy, "3"), source("Code", TK::sse, HS::healthy, "4")},
       {"Cursor", "Zed", "VS Code", "Code"},
       "Cursor, Zed, VS Code and Claude Code point at 4 different servers."},
      {"one camp still says two",
       {source("Cursor", TK::stdio, HS::healthy, "a"), source("Zed", TK::stdio, HS::healthy, "a")},
       {"Cursor", "Zed"},
       "Cursor and Zed point at 2 different commands."},
      {"no differences", {source("Cursor"), source("Zed")}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerGroup group;
    group.sources = c.sources;
    for (const auto& label : c.differs) {
      group.differs.push_back({label, "t"});
    }
    EXPECT_EQ(CardText::differsSentence(group), c.sentence);
  }
}

TEST(CardTextDiffers, CampsFallBackToTheTargetWhenThereIsNoCompareKey) {
  ServerGroup group;
  // With empty compare keys all three agents would fall into one camp. The targets split them
  // instead: "npx a" for Cursor and Zed, "npx b" for Code, which gives the two-camp sentence.
  auto a = source("Cursor", TK::stdio, HS::healthy, "");
  a.target = "npx a";
  auto b = source("Zed", TK::stdio, HS::healthy, "");
  b.target = "npx a";
  auto c = source("Code", TK::stdio, HS::healthy, "");
  c.target = "npx b";
  group.sources = {a, b, c};
  group.differs = {{"Cursor", ""}, {"Zed", ""}, {"Code", ""}};
  EXPECT_EQ(CardText::differsSentence(group), "Cursor and Zed use one command, Claude Code another.");
}

TEST(CardTextDiffers, LineSpeaksForTheAgentOrNamesTheOddOnes) {
  ServerGroup group;
  group.sources = {source("Code (app)", TK::stdio, HS::healthy, "a"),
                   source("Cursor", TK::stdio, HS::healthy, "b")};
  group.differs = {{"Code (app)", "npx a"}};
  // The agent Code also owns the label "Code (app)", so the line speaks from its point of view.
  // Cursor is not among the odd ones and gets the name of the one that is.
  EXPECT_EQ(CardText::differsLine(group, "Code"), "Points at a different command than the others");
  EXPECT_EQ(CardText::differsLine(group, "Cursor"), "Claude Code (app) has a different setup");
  // "Co" is a prefix of "Code (app)" but not the same agent, so a plain starts-with test would
  // give the wrong line.
  EXPECT_EQ(CardText::differsLine(group, "Co"), "Claude Code (app) has a different setup");

  // Zed is listed twice to show that a repeated label is named once, while two distinct names
  // switch the verb to "have".
  group.differs = {{"Zed", "a"}, {"Code", "b"}, {"Zed", "c"}};
  EXPECT_EQ(CardText::differsLine(group, "Cursor"), "Zed and Claude Code have a different setup");
}

} // namespace
} // namespace torvik::card_text_test
