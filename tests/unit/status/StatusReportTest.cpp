/*
 * Pins the wording, order and age rules of the texts that StatusReport builds from a loaded
 * status. The tests hand it a TorvikStatus, decoded from a JSON fixture or put together by the
 * small helpers, along with a fixed clock and a stubbed running check, so no result depends on the
 * real time or a live process. A good status goes in wrapped as a StatusLoad and a failed one as a
 * StatusLoadFailure, and the four text functions accept both. Expectations are literal strings or
 * fixture files, so a change of wording in the report has to be made in them too.
 */
#include "status/StatusReport.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::status_report_test {
namespace {

// The two instants are five minutes apart, which is where "5 min ago" in the expected texts comes
// from; moving either one changes those strings.
const Date kGenerated = *IsoDate::parse("2026-03-01T09:30:00Z");
const Date kNow = *IsoDate::parse("2026-03-01T09:35:00Z");

// Takes a double so that an age such as 900.5 s can be given. The cast to the clock's own duration
// must keep the half second, which the case just past the 900 s limit needs.
Date later(double seconds) {
  return kGenerated + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

TorvikStatus everyState() {
  return *TorvikStatus::decode(test::fixture("status/every-state.json"));
}

// The status words and the needsAttention flag are set separately and neither is derived from the
// other, so the caller must pass a pair that belongs together.
TorvikStatus::Server server(std::string name, std::string status, bool needsAttention, bool hidden = false) {
  TorvikStatus::Server s;
  s.name = std::move(name);
  s.status = std::move(status);
  s.needsAttention = needsAttention;
  s.hidden = hidden;
  s.transports = {"stdio"};
  s.agents = {"Claude Code"};
  return s;
}

// Leaves counts untouched even when servers are given. The "1 needs attention" line in a later
// test therefore comes from the server list and not from counts.
TorvikStatus status(std::vector<TorvikStatus::Server> servers) {
  TorvikStatus s;
  s.generated = kGenerated;
  s.appVersion = "1.4.0";
  s.firstCheckDone = true;
  s.checkEverySeconds = 300;
  s.summary = "All fine";
  s.servers = std::move(servers);
  return s;
}

// Ignores the status it is handed, so the test picks the answer and the pid plays no part.
StatusReport::IsRunning running(bool value) {
  return [value](const TorvikStatus&) { return value; };
}

std::vector<std::string> names(const std::vector<TorvikStatus::Server>& servers) {
  std::vector<std::string> found;
  for (const auto& s : servers) {
    found.push_back(s.name);
  }
  return found;
}

TEST(StatusReport, ToolTextsOfAStatusWithEveryStateAreExact) {
  const auto load = StatusLoad(everyState());
  // The text functions return no final newline while the fixture files end in one, so it is added
  // before comparing.
  EXPECT_EQ(StatusReport::statusText(load, kNow, running(true)) + "\n",
            test::fixture("status/every-state/status.txt"));
  EXPECT_EQ(StatusReport::problemsText(load, kNow, running(true)) + "\n",
            test::fixture("status/every-state/problems.txt"));
  EXPECT_EQ(StatusReport::serverText(load, "GitHub", kNow, running(true)) + "\n",
            test::fixture("status/every-state/server-github.txt"));
  EXPECT_EQ(StatusReport::switchesText(load, kNow, running(true)) + "\n",
            test::fixture("status/every-state/switches.txt"));
}

TEST(StatusReport, ProblemsRankBrokenSlowSignInThenFileOrder) {
  // cfg is first in the input but fifth in the result, because broken, slow and sign-in rank ahead
  // of it. Equal ranks keep their input order, as b1 and b2 do with login between them. quiet
  // drops out for lack of the flag, and hiddenBroken, whose status is in fact slow, drops out
  // because it is hidden.
  const auto s = status(
      {server("cfg", "bad config", true), server("slowpoke", "slow", true), server("b1", "broken", true),
       server("quiet", "fine", false), server("login", "needs sign-in", true), server("b2", "broken", true),
       server("hiddenBroken", "slow", true, true), server("differs", "set up differently", true)});
  EXPECT_EQ(names(StatusReport::problems(s)),
            (std::vector<std::string>{"b1", "b2", "slowpoke", "login", "cfg", "differs"}));
}

TEST(StatusReport, IntervalWords) {
  // The largest unit that divides the interval evenly is used, and a count of one is left unsaid.
  // 7200 s is 2 whole hours; 5400 s is 1.5 hours, so it stays at 90 min; 90 s is not a whole
  // number of minutes, so it stays in seconds. Zero stands for manual checking.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "only when asked"}, {60, "every minute"},     {3600, "every hour"},
      {120, "every 2 min"},   {7200, "every 2 hours"},  {90, "every 90 s"},
      {5400, "every 90 min"}, {14400, "every 4 hours"}, {300, "every 5 min"},
  };
  for (const auto& [seconds, words] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(StatusReport::intervalText(seconds), words);
  }
}

TEST(StatusReport, FreshnessNoteFirstMatchWins) {
  const std::string notRunning =
      "torvik isn't running. This is what it saw last (15 min ago); open torvik for fresh "
      "results.";
  const std::string firstCheck =
      "torvik is still on its first check, so some servers aren't checked yet. Ask again in a minute.";
  struct Case {
    const char* name;
    int64_t every;
    bool firstCheckDone;
    bool running;
    double age;
    // Unset means that no note may be returned, which is not the same as an empty one.
    std::optional<std::string> note;
  };
  // The age limit is 900 s for a 300 s interval, which is three intervals, but 600 s for a 60 s
  // one, where three would make just 180 s. An interval of 0 has a limit of 3600 s and its own
  // wording. The limit itself still counts as fresh: 900 gives no note, 900.5 does. Printed ages
  // are rounded down, so 901 s reads as 15 min and 3601 s as 1 h.
  const Case cases[] = {
      {"fresh", 300, true, true, 60, std::nullopt},
      {"at the limit", 300, true, true, 900, std::nullopt},
      {"past the limit", 300, true, true, 901,
       "This snapshot is old (15 min ago); torvik may be asleep or stuck. Press Refresh in torvik for fresh "
       "results."},
      {"past the limit by a fraction", 300, true, true, 900.5,
       "This snapshot is old (15 min ago); torvik may be asleep or stuck. Press Refresh in torvik for fresh "
       "results."},
      {"never less than ten minutes", 60, true, true, 599, std::nullopt},
      {"ten minutes for one-minute checks", 60, true, true, 601,
       "This snapshot is old (10 min ago); torvik may be asleep or stuck. Press Refresh in torvik for fresh "
       "results."},
      {"manual within the hour", 0, true, true, 3600, std::nullopt},
      {"manual past the hour", 0, true, true, 3601,
       "torvik checks only when asked (Manual). These results are from 1 h ago; press Refresh in torvik for "
       "fresh "
       "ones."},
      {"first check whatever the age", 300, false, true, 90000, firstCheck},
      {"not running beats the first check", 300, false, false, 900, notRunning},
      {"not running even when fresh", 300, true, false, 900, notRunning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = status({});
    s.checkEverySeconds = c.every;
    s.firstCheckDone = c.firstCheckDone;
    // later() counts from kGenerated, so c.age is exactly the age of the snapshot; kNow has no
    // part in this test.
    EXPECT_EQ(StatusReport::freshnessNote(s, later(c.age), c.running), c.note);
  }
}

TEST(StatusReport, LeadLinesForMissingAndUnreadableStatusStandAlone) {
  int asked = 0;
  // Captures the counter by reference, so the count stays right even if the std::function is
  // copied on its way through the report.
  const StatusReport::IsRunning counting = [&asked](const TorvikStatus&) {
    ++asked;
    return true;
  };
  const StatusLoad missing = StatusLoadFailure::missing("/home/u/.local/share/torvik/status.json");
  const StatusLoad unreadable = StatusLoadFailure::unreadable("/home/u/.local/share/torvik/status.json",
                                                              "servers[0].hidden is missing");
  const std::string missingLine =
      "torvik isn't running or hasn't checked yet. Start torvik if it isn't running (it "
      "checks as soon as it starts), then ask again in a minute.";
  const std::string unreadableLine =
      "torvik's status file at /home/u/.local/share/torvik/status.json couldn't be "
      "read (servers[0].hidden is missing). Open torvik so it writes a fresh one.";
  using Text = std::function<std::string(const StatusLoad&)>;
  // Gives the four functions one signature so that they can be looped over; the extra name that
  // serverText needs is bound here.
  const Text texts[] = {
      [&](const StatusLoad& l) { return StatusReport::statusText(l, kNow, counting); },
      [&](const StatusLoad& l) { return StatusReport::problemsText(l, kNow, counting); },
      [&](const StatusLoad& l) { return StatusReport::serverText(l, "github", kNow, counting); },
      [&](const StatusLoad& l) { return StatusReport::switchesText(l, kNow, counting); },
  };
  for (const auto& text : texts) {
    // Exact equality rules out a heading, a note or a server section around the lead line,
    // whichever text was asked for.
    EXPECT_EQ(text(missing), missingLine);
    EXPECT_EQ(text(unreadable), unreadableLine);
  }
  EXPECT_EQ(asked, 0) << "the running check is only made for a loaded status";
  // Four texts of a loaded status bring the count from 0 to 4. serverText asks as well, although
  // the empty list holds no server called github.
  for (const auto& text : texts) {
    text(StatusLoad(status({})));
  }
  EXPECT_EQ(asked, 4);
}

TEST(StatusReport, StatusTextStartsWithTheNoteAndAnEmptyLine) {
  const auto load = StatusLoad(status({}));
  const std::string stopped = StatusReport::statusText(load, kNow, running(false));
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this prefix: the note, a blank line, then the usual first line.
  EXPECT_EQ(stopped.rfind("torvik isn't running. This is what it saw last (5 min ago); open torvik for fresh "
                          "results.\n\ntorvik 1.4.0: All fine\n",
                          0),
            0u)
      << stopped;
  // With torvik running and a fresh snapshot, the heading comes first, with no note or blank line
  // ahead of it. The five basic states are listed even at zero.
  EXPECT_EQ(StatusReport::statusText(load, kNow, running(true)),
            "torvik 1.4.0: All fine\n"
            "Updated 5 min ago \u00B7 checks every 5 min\n"
            "\n"
            "Servers: 0\n"
            "- broken: 0\n"
            "- slow: 0\n"
            "- needs sign-in: 0\n"
            "- set up differently: 0\n"
            "- fine: 0\n"
            "\n"
            "Nothing needs attention.");
}

TEST(StatusReport, OptionalCountsOfZeroOrAbsentAreLeftOut) {
  auto s = status({});
  // Zero and unset are different values for an optional count, yet both must drop the line,
  // whereas a basic state such as "set up differently" keeps its line at 0.
  s.counts.needsAppOpen = 0;
  s.counts.lostInSession = std::nullopt;
  s.counts.turnedOff = 2;
  s.counts.hidden = 1;
  const std::string text = StatusReport::statusText(StatusLoad(s), kNow, running(true));
  EXPECT_EQ(text.find("waiting for their"), std::string::npos);
  EXPECT_EQ(text.find("lost in"), std::string::npos);
  // The newline at both ends of the searched text makes it match a whole line, so extra words or
  // another number would fail.
  EXPECT_NE(text.find("\n- turned off by the user in every agent that has them: 2\n"), std::string::npos);
  EXPECT_NE(text.find("\n- hidden in torvik: 1\n"), std::string::npos);
  EXPECT_NE(text.find("\n- set up differently: 0\n"), std::string::npos);
}

TEST(StatusReport, OneProblemIsWordedInTheSingular) {
  const auto one = status({server("github", "broken", true)});
  const std::string text = StatusReport::statusText(StatusLoad(one), kNow, running(true));
  EXPECT_TRUE(text.ends_with("\n1 needs attention: call torvik_problems for the details.")) << text;
  // problemLines takes no running check, so its first line is the headline itself and not a
  // freshness note.
  EXPECT_EQ(StatusReport::problemLines(one, kNow).front(),
            "1 MCP server needs attention (All fine; updated 5 min ago).");

  const auto two = status({server("github", "broken", true), server("linear", "slow", true)});
  EXPECT_TRUE(StatusReport::statusText(StatusLoad(two), kNow, running(true))
                  .ends_with("\n2 need attention: call torvik_problems for the details."));
  EXPECT_EQ(StatusReport::problemLines(two, kNow).front(),
            "2 MCP servers need attention (All fine; updated 5 min ago).");
}

TEST(StatusReport, AHiddenProblemIsOnlyNamedInItsOwnLine) {
  const auto s = status({server("old-api", "broken", true, true), server("calm", "fine", false)});
  // old-api is broken and flagged, but being hidden outweighs that: it is no problem in the list,
  // and the status text closes as if nothing were wrong. The last problem line still names it, so
  // that its details can be asked for.
  EXPECT_TRUE(StatusReport::problems(s).empty());
  EXPECT_TRUE(
      StatusReport::statusText(StatusLoad(s), kNow, running(true)).ends_with("\nNothing needs attention."));
  EXPECT_EQ(StatusReport::problemLines(s, kNow),
            (std::vector<std::string>{
                "Nothing needs attention. All fine (updated 5 min ago).",
                "",
                "Hidden in torvik and left out: old-api. Call torvik_server with a name for its details.",
            }));
}

TEST(StatusReport, WaitingAndNotCheckedSectionsListEveryVisibleServer) {
  auto figma = server("figma", "needs Figma open", false);
  figma.needsApp = "Figma";
  auto unknownApp = server("mystery", "needs its app open", false);
  unknownApp.needsApp = "its app";
  auto hiddenWaiting = server("hidden-app", "needs Foo open", false, true);
  hiddenWaiting.needsApp = "Foo";
  const auto s = status({figma, server("vault", "not checked", false), unknownApp, hiddenWaiting,
                         server("keys", "not checked", false), server("secret", "not checked", false, true)});
  // Names follow the input order, with semicolons between waiting servers and commas between
  // unchecked ones. hidden-app and secret appear nowhere, not even in a "Hidden in torvik" line:
  // unlike old-api in the test above, they do not need attention.
  EXPECT_EQ(StatusReport::problemLines(s, kNow),
            (std::vector<std::string>{
                "Nothing needs attention. All fine (updated 5 min ago).",
                "",
                "Not broken, waiting for their desktop app: figma needs Figma open; mystery needs its app "
                "open. Ask "
                "the user to open the app instead of fixing a config; torvik checks again once it runs.",
                "",
                "Not checked by torvik, nothing to fix here: vault, keys. Each uses a variable or a sign-in "
                "only its "
                "agent has.",
            }));
}

TEST(StatusReport, OneLineShowsEachBreakOrControlCharacterAsAMark) {
  // The pairs hold std::string because one input contains a NUL and needs its length of 6 given. A
  // \r\n pair is one break and gives one mark, and rarer breaks such as U+2028 get that same mark.
  // Other control characters become U+FFFD, while the direction override U+202E is dropped. Spaces
  // stay as they are, at the ends too. The literals around \x0B and \x0C are split because a
  // following e or f would be read as another hex digit.
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\tc", "a\u21B5b\u21E5c"},
      {"a  b", "a  b"},
      {"\n", "\u21B5"},
      {std::string("\x1B[2J\x7F\0", 6), "\uFFFD[2J\uFFFD\uFFFD"},
      {"a\u2028b\u2029c\u0085d\x0B"
       "e\x0C"
       "f",
       "a\u21B5b\u21B5c\u21B5d\u21B5e\u21B5f"},
      {"\u202Eturned", "turned"},
      {"  keep  ", "  keep  "},
      {"a\u00A0b", "a\u00A0b"},
      {"", ""},
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(StatusReport::oneLine(text), line);
  }
}

TEST(StatusReport, NormalizedKeepsLettersAndNumbersOfAnyScript) {
  // Letters are lower-cased and whatever is neither letter nor number is dropped, so "GitHub-MCP"
  // and "github mcp" share the key githubmcp. If nothing would be left, as with "--" or a lone
  // emoji, the text itself is the key, which keeps such names apart from each other and from the
  // empty one.
  const std::pair<const char*, const char*> cases[] = {
      {"GitHub-MCP", "githubmcp"},
      {"github mcp", "githubmcp"},
      {"\u00DCn\u00EFcode Server_2", "\u00FCn\u00EFcodeserver2"},
      {"--", "--"},
      {"\U0001F680", "\U0001F680"},
      {"", ""},
      {"\u65E5\u672C-\u30B5\u30FC\u30D0", "\u65E5\u672C\u30B5\u30FC\u30D0"},
  };
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(StatusReport::normalized(name), key);
  }
}

} // namespace
} // namespace torvik::status_report_test
