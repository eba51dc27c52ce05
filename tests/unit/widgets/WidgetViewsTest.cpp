/*
 * Checks what the status, problems and agents widgets would show, without drawing anything. Each
 * content() call turns an entry, a moment and a time zone into plain texts, rings and rows, which
 * the tests compare. Most cases start from a fresh copy of the gallery sample and change a few
 * fields, so values they leave alone, such as 46 in use, come from that sample. Staleness follows
 * the entry's own date, while the age in words follows the moment passed beside it.
 */
#include "WidgetTestKit.h"
#include "widgets/core/AgentsWidgetView.h"
#include "widgets/core/PlaceholderSample.h"
#include "widgets/core/ProblemsWidgetView.h"
#include "widgets/core/StatusWidgetView.h"

#include <gtest/gtest.h>

namespace torvik::widget_views_test {
namespace {

using namespace torvik::test;
using namespace std::chrono_literals;

/// The gallery's sample, drawn two minutes after it was generated.
TorvikWidgetEntry galleryEntry() {
  // build() dates its snapshot 120 s before the moment it is given. With the epoch at 20:26:40
  // UTC, generated is 20:24:40, which is why the stale texts below say 20:24.
  return {widgetEpoch(), PlaceholderSample::build(widgetEpoch())};
}

TorvikWidgetSnapshot::Problem viewsProblem(std::string name, std::optional<bool> broken = true) {
  // Passing std::nullopt for broken stands for a problem whose breakage is unknown, which differs
  // from false.
  return {std::move(name), "not answering", broken, std::vector<std::string>{"Cursor"}};
}

TorvikWidgetSnapshot::Agent viewsAgent(std::string name, int64_t problems = 0) {
  // Four servers, split into those with problems and those that are fine: 2 problems leave 2 fine.
  // Keep problems between 0 and 4, or the fine count turns negative.
  return {std::move(name), std::nullopt, 4, problems, 4 - problems, std::nullopt, std::nullopt};
}

TEST(StatusWidgetView, DrawsTheGallerySample) {
  const auto zone = widgetTestZone();
  const auto content = StatusWidgetView::content(galleryEntry(), widgetEpoch(), *zone);
  EXPECT_FALSE(content.empty);
  EXPECT_FALSE(content.stale);
  EXPECT_EQ(content.ring.centerText, "2");
  EXPECT_EQ(content.ring.centerTone, RingTone::broken);
  // The counts are broken, needing attention, fine, and a remainder that stays open track. They
  // add up to the sample's 48 servers, and only the first three become arcs.
  EXPECT_EQ(content.ring.counts, (RingCounts{1, 1, 44, 2}));
  ASSERT_EQ(content.ring.arcs.size(), 3u);
  // The spoken label joins the broken and the attention counts into one number, unlike the arcs.
  EXPECT_EQ(content.ring.accessibilityLabel, "44 fine, 2 need attention");
  EXPECT_EQ(content.headline, "need you");
  EXPECT_EQ(content.lastLine, "46 in use \u00B7 12 tools off");
}

TEST(StatusWidgetView, RingCentreHeadlineAndLastLineByCase) {
  const auto zone = widgetTestZone();
  struct Case {
    const char* name;
    std::function<void(TorvikWidgetSnapshot&)> change;
    const char* center;
    RingTone tone;
    const char* headline;
    const char* lastLine;
  };
  // The centre shows the problem count if there is one, otherwise the servers in use, otherwise
  // the total. An unknown broken count is toned as broken, a known zero only as degraded. The last
  // line does not wait for the first check.
  const std::vector<Case> cases = {
      {"before the first check", [](auto& s) { s.firstCheckDone = false; }, "\u2026", RingTone::primary,
       "Checking\u2026", "46 in use \u00B7 12 tools off"},
      {"all fine",
       [](auto& s) { s.problemCount = 0, s.brokenCount = 0, s.fineCount = 46, s.toolsOff.reset(); }, "46",
       RingTone::primary, "All fine", "46 in use"},
      {"no broken problem", [](auto& s) { s.brokenCount = 0; }, "2", RingTone::degraded, "need you",
       "46 in use \u00B7 12 tools off"},
      {"broken count unknown", [](auto& s) { s.brokenCount.reset(); }, "2", RingTone::broken, "need you",
       "46 in use \u00B7 12 tools off"},
      {"in use unknown", [](auto& s) { s.problemCount = 0, s.inUse.reset(); }, "48", RingTone::primary,
       "All fine", "48 servers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sample for each row keeps one row's changes from reaching the next.
    auto entry = galleryEntry();
    c.change(*entry.snapshot);
    const auto content = StatusWidgetView::content(entry, widgetEpoch(), *zone);
    EXPECT_EQ(content.ring.centerText, c.center);
    EXPECT_EQ(content.ring.centerTone, c.tone);
    EXPECT_EQ(content.headline, c.headline);
    EXPECT_EQ(content.lastLine, c.lastLine);
  }
}

TEST(StatusWidgetView, BeforeTheFirstCheckTheRingIsABareTrack) {
  auto entry = galleryEntry();
  entry.snapshot->firstCheckDone = false;
  const auto ring = StatusRing::look(*entry.snapshot);
  // The snapshot still holds its problem and fine counts, so the flag alone holds them back. The
  // lone 1 in the last place is all track, which gives a ring with no arcs.
  EXPECT_EQ(ring.counts, (RingCounts{0, 0, 0, 1}));
  EXPECT_TRUE(ring.arcs.empty());
}

TEST(StatusWidgetView, BrokenCountSplitsTheProblems) {
  auto entry = galleryEntry();
  // The problem total stays at 2 throughout and the broken count only divides it. Zero puts both
  // under attention, unknown puts both under broken, and 9 is cut to 2, since 2 - 9 would leave a
  // negative attention count.
  entry.snapshot->brokenCount = 0;
  EXPECT_EQ(StatusRing::counts(*entry.snapshot), (RingCounts{0, 2, 44, 2}));
  entry.snapshot->brokenCount.reset();
  EXPECT_EQ(StatusRing::counts(*entry.snapshot), (RingCounts{2, 0, 44, 2}));
  entry.snapshot->brokenCount = 9;
  EXPECT_EQ(StatusRing::counts(*entry.snapshot), (RingCounts{2, 0, 44, 2})) << "never more than the problems";
}

TEST(StatusWidgetView, StaleFadesAndSaysSinceWhen) {
  const auto zone = widgetTestZone();
  auto entry = galleryEntry();
  // Moving the entry's date and not the snapshot's leaves generated at 20:24:40, the time the text
  // has to name.
  entry.date = entry.snapshot->generated + 7201s;
  const auto content = StatusWidgetView::content(entry, entry.date, *zone);
  EXPECT_TRUE(content.stale);
  // Once stale, the time of the last check takes the place of the in-use line, and this flag tells
  // the view which of the two it holds.
  EXPECT_TRUE(content.lastLineIsCheckedAt);
  EXPECT_EQ(content.lastLine, "Not updated since 20:24");
}

TEST(StatusWidgetView, NoSnapshotIsTheEmptyState) {
  const auto zone = widgetTestZone();
  const auto content = StatusWidgetView::content({widgetEpoch(), std::nullopt}, widgetEpoch(), *zone);
  EXPECT_TRUE(content.empty);
  // Without a snapshot there is no age to judge, so the empty state is not faded.
  EXPECT_FALSE(content.stale);
}

TEST(ProblemsWidgetView, DrawsTheGallerySample) {
  const auto zone = widgetTestZone();
  const auto content = ProblemsWidgetView::content(galleryEntry(), widgetEpoch(), *zone);
  EXPECT_EQ(content.ring.centerText, "2");
  EXPECT_EQ(content.headline, "need you");
  // The ring's centre counts problems here, so the words below it give the number they are out of.
  EXPECT_EQ(content.underRing, "of 46 in use");
  ASSERT_EQ(content.rows.size(), 2u);
  EXPECT_EQ(content.rows[0], (ProblemRow{"firecrawl", "Claude Code, Cursor", "not answering", true}));
  EXPECT_EQ(content.rows[1], (ProblemRow{"figma", "Cursor", "needs sign-in", false}));
  // Both problems have a row, so nothing is left to count.
  EXPECT_EQ(content.moreText, "");
  EXPECT_EQ(content.checkedAt, "checked 2 min ago");
}

TEST(ProblemsWidgetView, ShowsThreeRowsInTheirOrderAndCountsTheRest) {
  const auto zone = widgetTestZone();
  auto entry = galleryEntry();
  auto& s = *entry.snapshot;
  // The rest is counted from problemCount and not from the list: 7 - 3 rows = 4, although the list
  // holds just one more problem.
  s.problemCount = 7;
  s.problems = {viewsProblem("worst"), viewsProblem("second"), viewsProblem("third", false),
                viewsProblem("fourth")};
  const auto content = ProblemsWidgetView::content(entry, widgetEpoch(), *zone);
  ASSERT_EQ(content.rows.size(), 3u);
  EXPECT_EQ(content.rows[0].name, "worst");
  // This problem is not broken, yet it stays ahead of the broken fourth: rows keep the snapshot's
  // order and are not sorted again.
  EXPECT_EQ(content.rows[2].name, "third");
  EXPECT_EQ(content.moreText, "+4 more \u00B7");
  EXPECT_TRUE(content.calmTitle.empty());
}

TEST(ProblemsWidgetView, RowsKeepNamesWholeAndMarkUnknownBreakageAsBroken) {
  const auto zone = widgetTestZone();
  auto entry = galleryEntry();
  const std::string longName(300, 'n');
  // An unknown agent list and an empty one both give an empty agents text. Unknown breakage counts
  // as broken, as it does for the ring.
  entry.snapshot->problems = {{longName, "slow", std::nullopt, std::nullopt},
                              {"<i>x</i>", "bad config", false, std::vector<std::string>{}}};
  const auto content = ProblemsWidgetView::content(entry, widgetEpoch(), *zone);
  ASSERT_EQ(content.rows.size(), 2u);
  EXPECT_EQ(content.rows[0], (ProblemRow{longName, "", "slow", true})) << "the view elides, not the text";
  EXPECT_EQ(content.rows[1], (ProblemRow{"<i>x</i>", "", "bad config", false}));
}

TEST(ProblemsWidgetView, CalmRightColumnAndWordsUnderTheRing) {
  const auto zone = widgetTestZone();
  struct Case {
    const char* name;
    std::function<void(TorvikWidgetSnapshot&)> change;
    const char* center;
    const char* headline;
    const char* underRing;
    const char* calmTitle;
    const char* calmLine;
  };
  // Tools off are cleared as well, so that the calm line reads only "46 in use". The broken count
  // stays as the sample set it and must not matter once there are no problems.
  const auto calm = [](TorvikWidgetSnapshot& s) {
    s.problems.clear();
    s.problemCount = 0;
    s.toolsOff.reset();
  };
  // The words under the ring depend on its centre. When the centre is the in-use number they only
  // name it, "in use"; when it is an ellipsis they carry the number themselves, "of 46 in use".
  // With no in-use count they name the total, here in the singular.
  const std::vector<Case> cases = {
      {"all fine", calm, "46", "All fine", "in use", "All fine", "46 in use"},
      {"before the first check",
       [&](auto& s) {
         calm(s);
         s.firstCheckDone = false;
       },
       "\u2026", "Checking\u2026", "of 46 in use", "Checking\u2026", "46 in use"},
      {"in use unknown",
       [&](auto& s) {
         calm(s);
         s.inUse.reset();
         s.totalServers = 1;
       },
       "1", "All fine", "1 server", "All fine", "1 server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = galleryEntry();
    c.change(*entry.snapshot);
    const auto content = ProblemsWidgetView::content(entry, widgetEpoch(), *zone);
    EXPECT_TRUE(content.rows.empty());
    EXPECT_EQ(content.ring.centerText, c.center);
    EXPECT_EQ(content.headline, c.headline);
    EXPECT_EQ(content.underRing, c.underRing);
    EXPECT_EQ(content.calmTitle, c.calmTitle);
    EXPECT_EQ(content.calmLine, c.calmLine);
    EXPECT_EQ(content.moreText, "");
  }
}

TEST(ProblemsWidgetView, StaleFooterSaysSinceWhen) {
  const auto zone = widgetTestZone();
  auto entry = galleryEntry();
  // The snapshot was two minutes old already, so its age becomes 3 h 2 min.
  entry.date += 3h;
  const auto content = ProblemsWidgetView::content(entry, entry.date, *zone);
  EXPECT_TRUE(content.stale);
  EXPECT_EQ(content.checkedAt, "Not updated since 20:24");
  EXPECT_TRUE(ProblemsWidgetView::content({widgetEpoch(), std::nullopt}, widgetEpoch(), *zone).empty);
}

TEST(AgentsWidgetView, GallerySampleSmallAndMedium) {
  const auto zone = widgetTestZone();
  const auto small =
      AgentsWidgetView::content(galleryEntry(), WidgetFamily::systemSmall, widgetEpoch(), *zone);
  EXPECT_EQ(small.headline, "2 need you");
  // The small size stops at four agents, although the sample holds five.
  ASSERT_EQ(small.agents.size(), 4u);
  EXPECT_EQ(small.agents[3].name, "Grok");
  // The small label leaves out the server count, which the medium label below includes.
  EXPECT_EQ(small.agents[0].accessibilityLabel, "Claude Code, 1 needs attention");
  EXPECT_EQ(small.moreText, "") << "the small size has no footer";

  const auto medium =
      AgentsWidgetView::content(galleryEntry(), WidgetFamily::systemMedium, widgetEpoch(), *zone);
  EXPECT_EQ(medium.headline, "2 need you");
  EXPECT_EQ(medium.agentCountText, "7 agents");
  std::vector<std::string> counts;
  for (const auto& cell : medium.agents) {
    counts.push_back(cell.countWords);
  }
  // The third cell has 12 servers with 3 off, so it shows the ones in use over the total; cells
  // with none off show a single number.
  EXPECT_EQ(counts, (std::vector<std::string>{"14", "9", "9/12", "10", "15"}));
  EXPECT_EQ(medium.fillers, 0u);
  // The sample says there are 7 agents and 5 have a cell, which leaves 2.
  EXPECT_EQ(medium.moreText, "2 more agents, all fine \u00B7");
  EXPECT_EQ(medium.checkedAt, "checked 2 min ago");
  EXPECT_EQ(medium.agents[0].accessibilityLabel, "Claude Code, 14 servers, 1 needs attention");
  EXPECT_EQ(medium.agents[2].accessibilityLabel, "Goose, 9/12 servers, 0 need attention");
  // The ring splits the same 14 servers into 13 fine and 1 with a problem.
  EXPECT_EQ(medium.agents[0].ring.accessibilityLabel, "13 fine, 1 needs attention");
}

TEST(AgentsWidgetView, RowsShownFillersAndTheMoreLine) {
  const auto zone = widgetTestZone();
  struct Case {
    const char* name;
    std::size_t rows;
    std::optional<int64_t> agentCount;
    int64_t lastProblems;
    WidgetFamily family;
    std::size_t shown;
    std::size_t fillers;
    const char* countText;
    const char* more;
  };
  const auto small = WidgetFamily::systemSmall;
  const auto medium = WidgetFamily::systemMedium;
  // The medium size has five places and fills the free ones: two agents leave 3 fillers. The small
  // size adds none, even with three agents. An unknown agent count gives neither a header count
  // nor a line about more agents.
  const std::vector<Case> cases = {
      {"small, three", 3, 3, 0, small, 3, 0, "", ""},
      {"small, exactly four", 4, 4, 0, small, 4, 0, "", ""},
      {"medium, two", 2, 2, 0, medium, 2, 3, "2 agents", ""},
      {"medium, count unknown", 2, std::nullopt, 0, medium, 2, 3, "", ""},
      {"medium, one", 1, 1, 0, medium, 1, 4, "1 agent", ""},
      {"medium, six", 6, 6, 0, medium, 5, 0, "6 agents", "1 more agent, all fine \u00B7"},
      {"medium, six, last shown with problems", 6, 6, 2, medium, 5, 0, "6 agents", "1 more agent \u00B7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = galleryEntry();
    auto& s = *entry.snapshot;
    s.agents.clear();
    for (std::size_t i = 0; i < c.rows; ++i) {
      // Only the last row that will be shown gets the problems. In the final case that is the
      // fifth of six, and it alone removes "all fine" from the footer, though the hidden sixth has
      // no problems.
      s.agents.push_back(viewsAgent("Agent " + std::to_string(i), i + 1 == c.shown ? c.lastProblems : 0));
    }
    s.agentCount = c.agentCount;
    const auto content = AgentsWidgetView::content(entry, c.family, widgetEpoch(), *zone);
    EXPECT_EQ(content.agents.size(), c.shown);
    EXPECT_EQ(content.fillers, c.fillers);
    EXPECT_EQ(content.agentCountText, c.countText);
    EXPECT_EQ(content.moreText, c.more);
  }
}

// A config file of an agent found by the scan has a ring of its own but counts with its agent: the
// header counts agents, and the footer the agents none of whose rings shows.
TEST(AgentsWidgetView, AnAgentsOtherFileIsARingButNotOneMoreAgent) {
  const auto zone = widgetTestZone();
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int64_t agentCount;
    const char* countText;
    const char* more;
  };
  // Hidden agents are the agent count minus the distinct agents among the five rings. In the first
  // case two rings belong to Cursor, so four agents show and 6 - 4 = 2 are left; taking away the
  // rings would give 1. The third case has two rings for Claude Code, so 5 - 4 = 1.
  const std::vector<Case> cases = {
      {"the other file shown, two agents not",
       {"Cursor", "Cursor \u00B7 work-mcp.json", "Goose", "Grok", "Codex", "Kiro", "Trae"},
       6,
       "6 agents",
       "2 more agents, all fine \u00B7"},
      {"the other file not shown",
       {"Cursor", "Goose", "Grok", "Codex", "Kiro", "Cursor \u00B7 work-mcp.json"},
       5,
       "5 agents",
       ""},
      {"a project's file shown",
       {"Claude Code", "Claude Code (app)", "Goose", "Grok", "Codex", "Kiro"},
       5,
       "5 agents",
       "1 more agent, all fine \u00B7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = galleryEntry();
    auto& s = *entry.snapshot;
    s.agents.clear();
    // The application writes the first five rows.
    for (std::size_t i = 0; i < c.rows.size() && i < 5; ++i) {
      s.agents.push_back(viewsAgent(c.rows[i], 0));
    }
    // Rows past the fifth never reach the snapshot, so the view can learn of those agents only
    // from this count.
    s.agentCount = c.agentCount;
    const auto content = AgentsWidgetView::content(entry, WidgetFamily::systemMedium, widgetEpoch(), *zone);
    EXPECT_EQ(content.agents.size(), 5u);
    EXPECT_EQ(content.agentCountText, c.countText);
    EXPECT_EQ(content.moreText, c.more);
  }
}

TEST(AgentsWidgetView, RingsLogosAndInitials) {
  const auto zone = widgetTestZone();
  auto entry = galleryEntry();
  auto& agents = entry.snapshot->agents;
  agents[0].logo.reset();
  agents[0].name = "\u00E9lan";
  agents[1].logo = "../../etc/passwd";
  agents[2].name = "goose";
  const auto content = AgentsWidgetView::content(entry, WidgetFamily::systemMedium, widgetEpoch(), *zone);
  EXPECT_FALSE(content.agents[0].logo);
  // With no logo the cell falls back on the first letter, put in upper case with its accent kept.
  EXPECT_EQ(content.agents[0].initial, "\u00C9");
  EXPECT_FALSE(content.agents[1].logo) << "not an asset name";
  EXPECT_EQ(content.agents[2].logo, "agent-goose");
  // 12 servers, 9 fine, 3 off: three quarters fine, the last quarter open.
  ASSERT_EQ(content.agents[2].ring.arcs.size(), 1u);
  EXPECT_EQ(content.agents[2].ring.arcs[0].kind, RingArcs::Kind::fine);
  // The arc stops 0.007 of a turn before its share of the ring: 9 / 12 = 0.75, so it ends at
  // 0.743.
  EXPECT_NEAR(content.agents[2].ring.arcs[0].to, 0.75 - 0.007, 1e-9);
  EXPECT_EQ(AgentRing::initial(""), "");
  // The letter and its combining accent are two code points but one character. Taking only the
  // first code point would give a bare E.
  EXPECT_EQ(AgentRing::initial("e\u0301x"), "E\u0301") << "a whole character, accent and all";
}

TEST(AgentsWidgetView, AnEmptyListIsTheEmptyStateFadedWhenStale) {
  const auto zone = widgetTestZone();
  auto entry = galleryEntry();
  entry.snapshot->agents.clear();
  EXPECT_TRUE(AgentsWidgetView::content(entry, WidgetFamily::systemSmall, widgetEpoch(), *zone).empty);
  entry.date += 3h;
  const auto stale = AgentsWidgetView::content(entry, WidgetFamily::systemMedium, entry.date, *zone);
  EXPECT_TRUE(stale.empty);
  // The stale flag is set even though there is no agent to show, so the view can fade the empty
  // state too.
  EXPECT_TRUE(stale.stale);
  EXPECT_TRUE(AgentsWidgetView::content({widgetEpoch(), std::nullopt}, WidgetFamily::systemSmall,
                                        widgetEpoch(), *zone)
                  .empty);
}

TEST(AgentsWidgetView, StaleMediumFooterSaysSinceWhen) {
  const auto zone = widgetTestZone();
  auto entry = galleryEntry();
  // Only the entry's date moves on. The snapshot keeps its 20:24:40, and the footer turns from an
  // age into that clock time.
  entry.date += 3h;
  const auto content = AgentsWidgetView::content(entry, WidgetFamily::systemMedium, entry.date, *zone);
  EXPECT_TRUE(content.stale);
  EXPECT_EQ(content.checkedAt, "Not updated since 20:24");
}

} // namespace
} // namespace torvik::widget_views_test
