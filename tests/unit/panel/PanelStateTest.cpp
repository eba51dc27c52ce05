/*
 * Exercises PanelState as a whole: tabs, filters, search, selection, the detail card, folds, usage
 * counts and the row lists that the views draw. Each test arranges a fake engine, defaults and
 * helpers in a PanelFixture, creates the state, and then acts as the user would or lets the engine
 * publish news. Changing the engine's groups alone does not tell the state; publish does, and
 * several tests rely on that gap to see when rows are rebuilt. The filter and the usage window
 * live in the defaults, so tests compare what is shown with what is stored. Opening the panel is a
 * step of its own that resets or catches up much of this.
 */
#include "panel/PanelState.h"

#include "model/AppPreferences.h"
#include "platform/Json.h"
#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::panel_state_test {
namespace {

using test::GroupBuilder;
namespace Keys = AppPreferences::Keys;

// The two servers belong to the same agent, one healthy and one off, so a plain setup already
// fills both the ordinary section and the turned-off fold.
class PanelStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    f.engine.groupList = {
        GroupBuilder("fine", HealthState::healthy).source("Code", HealthState::healthy),
        GroupBuilder("sleepy", HealthState::off).source("Code", HealthState::off),
    };
  }
  // Groups, hidden names and defaults should be in place before this call, because both creating
  // the state and opening the panel read them.
  PanelState& open() {
    auto& state = f.make();
    state.panelOpened();
    return state;
  }
  // Adds the server to the fake engine without publishing. Once a state exists, the test has to
  // call publish for the news to arrive.
  void breakServer(const std::string& name) {
    f.engine.groupList.push_back(
        GroupBuilder(name, HealthState::broken).source("Code", HealthState::broken, "Exited with code 1"));
  }
  // Reads the defaults past the state, so a test can tell a filter that is merely shown from one
  // that was saved; nullopt means that nothing was saved.
  std::optional<std::string> storedFilter() const { return f.defaults->string(Keys::kPanelFilter); }

  test::PanelFixture f;
};

TEST_F(PanelStateTest, StoredFilterIsReadAtCreation) {
  struct Case {
    std::optional<std::string> stored;
    PanelFilter expected;
  };
  // The stored text has to match exactly: "Problems" with a capital is unknown and falls back to
  // all, just like a missing value.
  const Case cases[] = {{"problems", PanelFilter::problems},
                        {"all", PanelFilter::all},
                        {"Problems", PanelFilter::all},
                        {std::nullopt, PanelFilter::all}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    test::PanelFixture fixture;
    if (c.stored) {
      fixture.defaults->set(Keys::kPanelFilter, *c.stored);
    }
    EXPECT_EQ(fixture.make().filter(), c.expected);
  }
}

TEST_F(PanelStateTest, OpeningReturnsToAgentsAndClearsTheServersSelection) {
  auto& state = open();
  state.setTab(PanelTab::servers);
  // A click both selects the row and opens its card, so the reopening below has two things to
  // clear.
  state.rowClicked("fine");
  ASSERT_TRUE(state.isCardOpen());
  state.panelClosed();
  state.panelOpened();
  EXPECT_EQ(state.tab(), PanelTab::agents);
  EXPECT_EQ(state.selectedName(), std::nullopt);
  EXPECT_FALSE(state.isCardOpen());
  // One reload for each of the two openings; closing does not ask for any.
  EXPECT_EQ(f.engine.sessionDropReloads, 2);
}

TEST_F(PanelStateTest, BrokenServerJumpsToProblemsWithoutStoringAndReturnsWhenFixed) {
  breakServer("bad");
  auto& state = open();
  EXPECT_EQ(state.filter(), PanelFilter::problems);
  // The jump is the panel's doing, not the user's choice, so it must not end up in the defaults
  // and outlive the problem.
  EXPECT_EQ(storedFilter(), std::nullopt);

  f.engine.groupList.pop_back();
  // With the last broken server gone, this news ends the jump, and the filter from before it comes
  // back while the panel is still open.
  f.engine.publish();
  EXPECT_EQ(state.filter(), PanelFilter::all);
  EXPECT_EQ(storedFilter(), std::nullopt);
}

TEST_F(PanelStateTest, JumpIsUndoneAtTheNextOpening) {
  breakServer("bad");
  auto& state = open();
  ASSERT_EQ(state.filter(), PanelFilter::problems);
  state.panelClosed();
  f.engine.groupList.pop_back();
  // The news arrives while the panel is closed; what matters is that the next opening starts from
  // the stored choice again and not from the old jump.
  f.engine.publish();
  state.panelOpened();
  EXPECT_EQ(state.filter(), PanelFilter::all);
}

TEST_F(PanelStateTest, UserPickedFilterStopsJumpsUntilTheNextOpening) {
  auto& state = open();
  // Picking the filter that is already shown still counts as a choice: it is stored, and it blocks
  // the jump that the broken server would cause below.
  state.pickFilter(PanelFilter::all);
  EXPECT_EQ(storedFilter(), "all");
  breakServer("bad");
  f.engine.publish();
  EXPECT_EQ(state.filter(), PanelFilter::all);

  state.panelClosed();
  state.panelOpened();
  // The stored value is still "all", but a new opening lifts the block, so the broken server may
  // pull the filter over again.
  EXPECT_EQ(state.filter(), PanelFilter::problems);
}

TEST_F(PanelStateTest, HiddenBrokenServerStillJumpsAndCounts) {
  breakServer("bad");
  f.engine.hidden.insert("bad");
  auto& state = open();
  // Hiding takes a server out of the list, not out of the user's worries: it still moves the
  // filter and is counted.
  EXPECT_EQ(state.filter(), PanelFilter::problems);
  state.setTab(PanelTab::servers);
  EXPECT_EQ(state.needsYouCount(), 1);
}

TEST_F(PanelStateTest, NeedsYouCountIgnoresTheQuery) {
  breakServer("bad");
  auto& state = open();
  state.setTab(PanelTab::servers);
  // The query does not match "bad", so a count taken from the visible rows would be 0.
  state.setQuery("fine");
  EXPECT_EQ(state.needsYouCount(), 1);
  // A broken server has rank 0, and the search does not change the worst rank either.
  EXPECT_EQ(state.worstNeedsYouRank(), std::optional<int>(0));
}

// A search under the needs-you filter counts the servers it finds that the filter leaves out, so
// that the list can say why it shows nothing; hidden servers are not found at all.
TEST_F(PanelStateTest, TheSearchCountsTheServersTheNeedsYouFilterLeavesOut) {
  breakServer("bad");
  f.engine.groupList.push_back(
      GroupBuilder("ghost", HealthState::healthy).source("Code", HealthState::healthy));
  f.engine.hidden.insert("ghost");
  auto& state = open();
  state.setTab(PanelTab::servers);
  const struct {
    PanelFilter filter;
    const char* query;
    int outside;
  } cases[] = {{PanelFilter::problems, "", 0},      {PanelFilter::problems, " \t", 0},
               {PanelFilter::problems, "FINE", 1},  {PanelFilter::problems, "bad", 0},
               {PanelFilter::problems, "Code", 2},  {PanelFilter::problems, "nothing", 0},
               {PanelFilter::problems, "ghost", 0}, {PanelFilter::all, "fine", 0}};
  // Blank text is no search, and case is ignored. "Code" matches by agent: it finds all three
  // visible servers, but "bad" already passes the filter, which leaves 2. Under the all filter
  // nothing is left out.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + (c.filter == PanelFilter::all ? " (all)" : " (needs you)"));
    state.pickFilter(c.filter);
    state.setQuery(c.query);
    EXPECT_EQ(state.matchesOutsideFilter(), c.outside);
  }
}

/// The Servers tab's sections as (kind, names) pairs.
std::vector<std::pair<std::string, std::vector<std::string>>>
layout(const std::vector<PanelSection>& sections) {
  // Keeps the order of sections and of the names in them, so a comparison covers the sorting too.
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const auto& section : sections) {
    std::vector<std::string> names;
    for (const auto& group : section.groups) {
      names.push_back(group.name);
    }
    out.emplace_back(std::string(rawValue(section.kind)), std::move(names));
  }
  return out;
}

// Only the server differs between asks, and the id is derived from it to stay unique. The ask is
// one minute older than the test clock.
AgentAsk askAbout(const std::string& server) {
  AgentAsk ask;
  ask.id = "ask-" + server;
  ask.server = server;
  ask.action = AgentAsk::Action::turnOff;
  ask.reason = "never used";
  ask.agent = "Code";
  ask.asked = test::kPanelTestNow - std::chrono::minutes(1);
  return ask;
}

// An agent's waiting ask needs the user's answer: the server it is about stands under "Needs you"
// whatever its state, hidden or not, so that the needs-you filter keeps it without a search.
TEST_F(PanelStateTest, AServerAnAgentAsksAboutStandsUnderNeedsYouUntilTheAskIsAnswered) {
  using Layout = std::vector<std::pair<std::string, std::vector<std::string>>>;
  breakServer("bad");
  f.engine.groupList.push_back(
      GroupBuilder("ghost", HealthState::healthy).source("Code", HealthState::healthy));
  f.engine.hidden.insert("ghost");
  // "Fine" is written with a capital while the server is called "fine", so an ask finds its server
  // regardless of case.
  f.asks.waiting = {askAbout("Fine"), askAbout("ghost"), askAbout("sleepy")};
  auto& state = open();
  state.setTab(PanelTab::servers);
  ASSERT_EQ(state.filter(), PanelFilter::problems) << "the broken server made the panel show what needs you";
  EXPECT_EQ(layout(state.sections()), (Layout{{"needsYou", {"bad", "fine", "ghost", "sleepy"}}}));
  // One broken server plus the three asked about; the hidden "ghost" and the turned-off "sleepy"
  // count like the others.
  EXPECT_EQ(state.needsYouCount(), 4);
  EXPECT_EQ(state.orderedNames(), (std::vector<std::string>{"bad", "fine", "ghost", "sleepy"}));
  state.setQuery("fine");
  // Without the ask, "fine" would be healthy, outside the filter, and counted here as 1.
  EXPECT_EQ(state.matchesOutsideFilter(), 0) << "the filter shows it";
  EXPECT_EQ(layout(state.sections()), (Layout{{"needsYou", {"fine"}}}))
      << "a search still finds what it finds";
  state.setQuery("");

  state.pickFilter(PanelFilter::all);
  EXPECT_EQ(layout(state.sections()), (Layout{{"needsYou", {"bad", "fine", "ghost", "sleepy"}}}));

  // Answered, each goes back where it stood.
  f.asks.waiting.clear();
  // Emptying the list says nothing by itself; this signal makes the state sort the servers again.
  // "ghost" then leaves the layout, because it is hidden and no ask holds it there any more.
  f.asks.changed().emit();
  EXPECT_EQ(layout(state.sections()),
            (Layout{{"needsYou", {"bad"}}, {"everythingElse", {"fine"}}, {"turnedOff", {"sleepy"}}}));
  EXPECT_EQ(state.needsYouCount(), 1);
}

TEST_F(PanelStateTest, FilterAssignmentStoresEvenWhenUnchangedAndTabReassignmentDoesNothing) {
  auto& state = open();
  int tabChanges = 0;
  // Counts changes of the tab field alone, so other notifications cannot blur the result.
  state.changed().connect([&](PanelField field) { tabChanges += field == PanelField::tab; });
  state.setTab(PanelTab::agents);
  EXPECT_EQ(tabChanges, 0);
  // The same value again still writes the defaults, which turns a filter shown by default into a
  // stored choice.
  state.setFilter(PanelFilter::all);
  EXPECT_EQ(storedFilter(), "all");
}

TEST_F(PanelStateTest, TurnedOffRowsAreKeyboardRowsOnlyWhileTheFoldIsOpen) {
  auto& state = open();
  state.setTab(PanelTab::servers);
  // "sleepy" is listed under the closed fold, and the arrow keys must not land on a row that
  // cannot be seen.
  EXPECT_EQ(state.orderedNames(), (std::vector<std::string>{"fine"}));
  // Spaces alone are not a search and leave the fold shut.
  state.setQuery("   ");
  EXPECT_FALSE(state.turnedOffIsOpen());
  // A real search opens the fold by itself: "s" matches "sleepy" but not "fine", and the match has
  // to be reachable.
  state.setQuery("s");
  EXPECT_EQ(state.orderedNames(), (std::vector<std::string>{"sleepy"}));
  state.setQuery("");
  state.setShowsTurnedOff(true);
  EXPECT_EQ(state.orderedNames(), (std::vector<std::string>{"fine", "sleepy"}));
}

TEST_F(PanelStateTest, QueryThatHidesTheSelectionDropsItAndClosesTheCard) {
  auto& state = open();
  state.setTab(PanelTab::servers);
  state.rowClicked("fine");
  // Only "sleepy" matches, so the selected row disappears. Its card would otherwise stay open
  // beside a list that no longer shows the server.
  state.setQuery("sleep");
  EXPECT_EQ(state.selectedName(), std::nullopt);
  EXPECT_FALSE(state.isCardOpen());
}

TEST_F(PanelStateTest, ClickingTheOpenRowClosesItsCardAndKeepsTheSelection) {
  auto& state = open();
  state.setTab(PanelTab::servers);
  state.rowClicked("fine");
  EXPECT_TRUE(state.isCardOpen());
  EXPECT_EQ(f.windows.shown, 1);
  state.rowClicked("fine");
  EXPECT_FALSE(state.isCardOpen());
  // The selection survives closing the card, so the third click has to look at the card and not
  // just at the selection to know that it should open.
  EXPECT_EQ(state.selectedName(), "fine");
  state.rowClicked("fine");
  EXPECT_TRUE(state.isCardOpen());
}

TEST_F(PanelStateTest, CardWithoutAPanelWindowIsMarkedOpenButNotShown) {
  // The fake windows report no panel window to attach a card to.
  f.windows.exists = false;
  auto& state = open();
  state.setSelectedName("fine");
  state.openCard();
  EXPECT_TRUE(state.isCardOpen());
  EXPECT_EQ(f.windows.shown, 0);
}

TEST_F(PanelStateTest, SelectedServerVanishingClosesTheCardButKeepsTheName) {
  auto& state = open();
  state.setTab(PanelTab::servers);
  state.rowClicked("fine");
  // The first entry is "fine", the selected server.
  f.engine.groupList.erase(f.engine.groupList.begin());
  f.engine.publish();
  EXPECT_FALSE(state.isCardOpen());
  // The name is kept although no group answers to it now; selectedGroup therefore has to cope with
  // a name that leads nowhere.
  EXPECT_EQ(state.selectedName(), "fine");
  EXPECT_EQ(state.selectedGroup(), std::nullopt);

  // In the Agents tab the name stays too, until the panel opens again without its row.
  f.engine.groupList.push_back(
      GroupBuilder("late", HealthState::healthy).source("Code", HealthState::healthy));
  f.engine.publish();
  state.setTab(PanelTab::agents);
  state.toggleAgent("Code");
  // Selected by name this time, with the Agents tab showing and "Code" unfolded, so that the row
  // exists before the panel closes.
  state.setSelectedName("late");
  state.panelClosed();
  f.engine.groupList.pop_back();
  f.engine.publish();
  EXPECT_EQ(state.selectedName(), "late");
  // Opening is when the selection is compared with the rows; "late" has none left and is dropped.
  state.panelOpened();
  EXPECT_EQ(state.selectedName(), std::nullopt);
}

TEST_F(PanelStateTest, SelectingAServerBeyondTheCollapsedFoldUnfoldsIt) {
  f.engine.groupList.clear();
  // Seven servers are more than the five that an agent's list shows while its fold is closed.
  for (const char* name : {"a1", "a2", "a3", "a4", "a5", "a6", "a7"}) {
    f.engine.groupList.push_back(
        GroupBuilder(name, HealthState::healthy).source("Code", HealthState::healthy));
  }
  auto& state = open();
  state.toggleAgent("Code");
  ASSERT_EQ(state.expandedAgent(), "Code");
  // "a1" is among the first five and already visible, so the fold stays as it is. "a7" lies behind
  // the fold, which has to open or the selected row could not be seen.
  state.setSelectedName("a1");
  EXPECT_TRUE(state.expandedFoldAgents().empty());
  state.setSelectedName("a7");
  EXPECT_EQ(state.expandedFoldAgents(), (std::set<std::string>{"Code"}));
}

TEST_F(PanelStateTest, UnfoldingAnotherAgentDropsASelectionItDoesNotList) {
  f.engine.groupList.push_back(
      GroupBuilder("cur", HealthState::healthy).source("Cursor", HealthState::healthy));
  auto& state = open();
  state.toggleAgent("Code");
  state.rowClicked("fine");
  // One agent is unfolded at a time, so "Code" folds up and takes the row of "fine" with it. The
  // selection and its card go too, since "Cursor" does not list that server.
  state.toggleAgent("Cursor");
  EXPECT_EQ(state.expandedAgent(), "Cursor");
  EXPECT_EQ(state.selectedName(), std::nullopt);
  EXPECT_FALSE(state.isCardOpen());
  EXPECT_EQ(state.orderedNames(), (std::vector<std::string>{"cur"}));
}

TEST_F(PanelStateTest, UsageNoteTurningCountingOff) {
  f.defaults->set(Keys::kUsageWindow, 7);
  f.engine.groupList.push_back(
      GroupBuilder("Git Hub", HealthState::healthy).source("Code", HealthState::healthy));
  // The hidden set uses the normalized name, "github" for "Git Hub".
  f.engine.hidden = {"github"};
  test::FakeUsage usage;
  auto& state = open();
  state.setUsage(&usage);
  state.setTab(PanelTab::servers);
  // The row list also holds headers and the fold, so the kind is checked before the name. nullopt
  // would mean that the row is missing.
  const auto fineWindow = [&state]() -> std::optional<UsageWindow> {
    for (const auto& row : state.serverRows().rows()) {
      if (row.kind == ServerListRow::Kind::server && row.group.name == "fine") {
        return row.counts.window;
      }
    }
    return std::nullopt;
  };
  ASSERT_EQ(fineWindow(), UsageWindow::sevenDays);

  state.setShowsUsageNote(true);
  // True is the answer that turns counting off. It marks the note as shown and stores 0 as the
  // window.
  state.dismissUsageNote(true);
  EXPECT_FALSE(state.showsUsageNote());
  EXPECT_EQ(f.defaults->boolean(Keys::kUsageNoteShown), true);
  EXPECT_EQ(f.defaults->integer(Keys::kUsageWindow), 0);
  // The store hears of every server the engine knows, hidden ones too, by normalized name.
  EXPECT_EQ(usage.windowChanges, (std::vector<std::set<std::string>>{{"fine", "github", "sleepy"}}));
  EXPECT_EQ(fineWindow(), UsageWindow::off) << "the rows stop counting at once";
  // The local usage object is destroyed when this test ends, while the state lives on in the
  // fixture, so the state has to let go of it first.
  state.setUsage(nullptr);
}

TEST_F(PanelStateTest, UsageNoteOKKeepsCounting) {
  f.defaults->set(Keys::kUsageWindow, 7);
  test::FakeUsage usage;
  auto& state = open();
  state.setUsage(&usage);
  state.setShowsUsageNote(true);
  // False is the plain OK: the note is remembered as shown, and the window stays at 7 days.
  state.dismissUsageNote(false);
  EXPECT_FALSE(state.showsUsageNote());
  EXPECT_EQ(f.defaults->boolean(Keys::kUsageNoteShown), true);
  EXPECT_EQ(f.defaults->integer(Keys::kUsageWindow), 7);
  // The store hears nothing, because its window did not change.
  EXPECT_TRUE(usage.windowChanges.empty());
  state.setUsage(nullptr);
}

TEST_F(PanelStateTest, AnAgentsLongListShowsAllOfItsServersOnlyWhileTheUserAsks) {
  f.engine.groupList.clear();
  for (const char* name : {"a1", "a2", "a3", "a4", "a5", "a6", "a7"}) {
    f.engine.groupList.push_back(
        GroupBuilder(name, HealthState::healthy).source("Code", HealthState::healthy));
  }
  f.engine.groupList.push_back(
      GroupBuilder("cur", HealthState::healthy).source("Cursor", HealthState::healthy));
  auto& state = open();
  state.toggleAgent("Code");
  // Returns how many rows the open agent shows and how many its fold hides. The expectation cannot
  // end the lambda, so -1 stands in for a missing "Code" row instead of reading past the end.
  const auto shown = [&state] {
    const auto& agents = state.agentRows().rows();
    const auto code = std::find_if(agents.begin(), agents.end(),
                                   [](const AgentListRow& row) { return row.section.agent == "Code"; });
    EXPECT_NE(code, agents.end());
    return std::make_pair(state.openAgentRows().rows().size(),
                          code == agents.end() ? -1 : code->foldHiddenCount);
  };
  // Five shown and two hidden make up the seven servers; "cur" belongs to another agent and is not
  // counted.
  EXPECT_EQ(shown(), std::make_pair(std::size_t{5}, 2));

  state.toggleServerFold("Code");
  EXPECT_EQ(state.expandedFoldAgents(), (std::set<std::string>{"Code"}));
  EXPECT_EQ(shown(), std::make_pair(std::size_t{7}, 0));
  EXPECT_EQ(state.orderedNames().back(), "a7") << "the keyboard walks every shown row";
  // The open fold shows the two it added below itself.
  std::vector<std::string> belowFold;
  for (const auto& row : state.openAgentRows().rows()) {
    if (row.belowFold) {
      belowFold.push_back(row.server.name);
    }
  }
  EXPECT_EQ(belowFold, (std::vector<std::string>{"a6", "a7"}));

  // Another agent's fold is its own.
  state.toggleServerFold("Cursor");
  // Folds are remembered per agent, even for one that is not unfolded at the moment. Closing the
  // fold of "Code" leaves that of "Cursor" alone.
  EXPECT_EQ(state.expandedFoldAgents(), (std::set<std::string>{"Code", "Cursor"}));
  state.toggleServerFold("Code");
  EXPECT_EQ(state.expandedFoldAgents(), (std::set<std::string>{"Cursor"}));
  EXPECT_EQ(shown(), std::make_pair(std::size_t{5}, 2));
}

TEST_F(PanelStateTest, ASearchThatLeavesTheSelectedAgentOutDropsItsSelection) {
  f.engine.groupList.push_back(
      GroupBuilder("cur", HealthState::healthy).source("Cursor", HealthState::healthy));
  struct Case {
    const char* query;
    std::optional<std::string> agent;
  };
  const Case cases[] = {
      {"cur", "Cursor"},
      {"fine", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    // A selection dropped in one case would carry over to the next, so each query starts with its
    // own state.
    test::PanelFixture fixture;
    fixture.engine.groupList = f.engine.groupList;
    auto& state = fixture.make();
    state.panelOpened();
    state.setSelectedAgent("Cursor");
    state.setQuery(c.query);
    // "cur" is a server of "Cursor", so that agent stays in the list and selected. "fine" belongs
    // to "Code" alone, so the selected agent drops out.
    EXPECT_EQ(state.selectedAgent(), c.agent);
  }
}

TEST_F(PanelStateTest, ManagedOnlineOpensOnlyItsConstantAddress) {
  f.engine.groupList.push_back(
      GroupBuilder("cx", HealthState::healthy).source("Codex", HealthState::healthy));
  auto& state = open();
  const auto shown = state.managedOnline();
  ASSERT_FALSE(shown.empty());
  // The caller hands over an id, never an address; the state finds the address that belongs to it.
  EXPECT_TRUE(state.openManagedOnline(shown.front().id));
  ASSERT_EQ(f.opener.urls.size(), 1u);
  EXPECT_EQ(f.opener.urls.front().rfind("https://", 0), 0u);
  // Text that is not a known id is refused, and the opener is not called, as the unchanged size
  // below shows.
  EXPECT_FALSE(state.openManagedOnline("javascript:alert(1)"));
  EXPECT_EQ(f.opener.urls.size(), 1u);
}

TEST_F(PanelStateTest, TheServerNamesTypedForAnOnlineServiceShowOnItsRow) {
  f.engine.groupList.push_back(
      GroupBuilder("cx", HealthState::healthy).source("Codex", HealthState::healthy));
  f.engine.groupList.push_back(
      GroupBuilder("cur", HealthState::healthy).source("Cursor", HealthState::healthy));
  // The text is kept as typed and split at commas and line breaks. "linear" appears twice but is
  // shown once, in the order of first mention.
  AppPreferences::saveManagedOnlineNames({{"chatgpt", "linear, Notion\nlinear"}}, *f.defaults);
  auto& state = open();
  std::map<std::string, std::vector<std::string>> shown;
  for (const auto& row : state.managedOnlineRows().rows()) {
    shown[row.key] = row.names;
  }
  // "Cursor" has a row as well; with no names typed for it, the list is empty rather than absent.
  EXPECT_EQ(shown, (std::map<std::string, std::vector<std::string>>{{"chatgpt", {"linear", "Notion"}},
                                                                    {"cursor", {}}}));
}

TEST_F(PanelStateTest, ServerRowsArePublishedAsKeyedUpdates) {
  auto& state = open();
  state.setTab(PanelTab::servers);
  std::vector<std::string> keys;
  for (const auto& row : state.serverRows().rows()) {
    keys.push_back(row.key);
  }
  // The keys identify rows across updates: a header, then a server within its section, then the
  // closed fold that stands for "sleepy".
  EXPECT_EQ(keys, (std::vector<std::string>{"header:everythingElse", "everythingElse|fine", "fold"}));

  // New tools for one server update its row in place: the view keeps the row and its hover.
  std::vector<std::vector<RowChange<ServerListRow>>> published;
  state.serverRows().changed().connect([&](const auto& steps) { published.push_back(steps); });
  f.engine.groupList[0].tools.push_back(MCPToolInfo{"read", ""});
  f.engine.publish();
  // One publish gives one batch with one step. A reset or a removal and insertion would reach the
  // same rows but would lose what the view attached to them.
  ASSERT_EQ(published.size(), 1u);
  ASSERT_EQ(published[0].size(), 1u);
  EXPECT_EQ(published[0][0].kind, RowChange<ServerListRow>::Kind::update);
  // Index 0 is the section header, so the row of "fine" is at 1.
  EXPECT_EQ(published[0][0].index, 1);
  EXPECT_EQ(published[0][0].row.counts.tools, 1);

  // Nothing that changes no row publishes nothing.
  f.engine.publish();
  EXPECT_EQ(published.size(), 1u);
}

TEST_F(PanelStateTest, AClosedPanelBuildsNoRowsForTheEnginesNewsAndBuildsThemWhenItOpens) {
  auto& state = open();
  state.setTab(PanelTab::servers);
  state.panelClosed();
  int published = 0;
  // Connected after closing, so nothing from the opening itself is counted.
  state.serverRows().changed().connect([&](const auto&) { ++published; });
  std::vector<PanelField> told;
  state.changed().connect([&told](PanelField field) { told.push_back(field); });

  // A check's stream of results while nobody looks.
  for (int i = 0; i < 5; ++i) {
    f.engine.groupList[0].tools.push_back(MCPToolInfo{"tool" + std::to_string(i), ""});
    f.engine.publish();
  }
  // Five results came in, yet the row list stayed still; the work is put off until someone can see
  // it.
  EXPECT_EQ(published, 0) << "no rows are built for a closed panel";
  EXPECT_NE(std::find(told.begin(), told.end(), PanelField::results), told.end())
      << "observers still hear of the news";

  state.panelOpened();
  // How many batches the opening takes is left open; what counts is that the rows catch up.
  EXPECT_GE(published, 1);
  const auto& rows = state.serverRows().rows();
  const auto fine = std::find_if(rows.begin(), rows.end(), [](const ServerListRow& row) {
    return row.kind == ServerListRow::Kind::server && row.group.name == "fine";
  });
  ASSERT_NE(fine, rows.end());
  // All five tools are there at once, though no publish followed the opening.
  EXPECT_EQ(fine->counts.tools, 5) << "the panel opens on the latest results";
}

TEST_F(PanelStateTest, ASelectionMarksItsRowsWithoutBuildingThemAgain) {
  auto& state = open();
  state.setTab(PanelTab::servers);
  std::vector<std::vector<RowChange<ServerListRow>>> published;
  state.serverRows().changed().connect([&](const auto& steps) { published.push_back(steps); });
  // A change the engine has not told of yet shows which rows were built again.
  f.engine.groupList[0].tools.push_back(MCPToolInfo{"read", ""});

  state.rowClicked("fine");
  // One update for one row: selecting must not send the whole list again.
  ASSERT_EQ(published.size(), 1u);
  ASSERT_EQ(published[0].size(), 1u);
  EXPECT_EQ(published[0][0].kind, RowChange<ServerListRow>::Kind::update);
  EXPECT_EQ(published[0][0].index, 1);
  EXPECT_TRUE(published[0][0].row.isSelected);
  // The engine already holds one tool for "fine". A rebuilt row would show 1, so 0 proves that
  // only the mark was changed.
  EXPECT_EQ(published[0][0].row.counts.tools, 0) << "the row was marked, not built again";
  EXPECT_TRUE(state.isCardOpen());

  state.closeCard();
  EXPECT_EQ(published.size(), 1u) << "closing the card changes no row";
  state.setSelectedName(std::nullopt);
  // Clearing the selection is again a single batch, now taking the mark off.
  ASSERT_EQ(published.size(), 2u);
  EXPECT_FALSE(state.serverRows().rows()[1].isSelected);

  // With the engine's news, the rows are built again and keep the selection.
  state.rowClicked("fine");
  // The publish makes the waiting tool visible, and the rebuilt row has to take its mark from the
  // state, since the old row is replaced.
  f.engine.publish();
  EXPECT_EQ(state.serverRows().rows()[1].counts.tools, 1);
  EXPECT_TRUE(state.serverRows().rows()[1].isSelected);
}

TEST_F(PanelStateTest, NewUsageCountsReachTheRowsWithoutAnEngineChange) {
  f.defaults->set(Keys::kUsageWindow, 7);
  test::FakeUsage usage;
  // The store answers in two ways: per server for the Servers tab, and per agent and server for
  // the Agents tab. "sleepy" has 0 calls, so the agent's own row shows the same number as "fine".
  usage.byServer["fine"] = 3;
  usage.counts[{"Code", "fine"}] = 3;
  usage.counts[{"Code", "sleepy"}] = 0;
  auto& state = open();
  state.setUsage(&usage);
  state.toggleAgent("Code");
  // Collects the count from each place that shows it: the server row, the agent row and the server
  // row inside the open agent. With one agent that makes three values.
  const auto callsShown = [&state]() {
    std::vector<std::optional<int64_t>> calls;
    for (const auto& row : state.serverRows().rows()) {
      if (row.kind == ServerListRow::Kind::server && row.group.name == "fine") {
        calls.push_back(row.counts.calls);
      }
    }
    for (const auto& row : state.agentRows().rows()) {
      calls.push_back(row.counts.calls);
    }
    for (const auto& row : state.openAgentRows().rows()) {
      if (row.server.name == "fine") {
        calls.push_back(row.counts.calls);
      }
    }
    return calls;
  };
  ASSERT_EQ(callsShown(), (std::vector<std::optional<int64_t>>{3, 3, 3}));

  // The usage store refreshed: the application tells the state, nothing in the engine changed.
  std::vector<PanelField> told;
  state.changed().connect([&told](PanelField field) { told.push_back(field); });
  usage.byServer["fine"] = 5;
  usage.counts[{"Code", "fine"}] = 5;
  // Changing the store alone is not noticed; this call makes the state read the counts again and
  // tell its observers.
  state.resultsChanged();
  EXPECT_EQ(callsShown(), (std::vector<std::optional<int64_t>>{5, 5, 5}));
  EXPECT_NE(std::find(told.begin(), told.end(), PanelField::results), told.end());

  // Also while the panel is closed, so that it opens with the new counts.
  state.panelClosed();
  usage.byServer["fine"] = 8;
  usage.counts[{"Code", "fine"}] = 8;
  // Unlike the engine's news, this comes while no view is open, and the counts still have to be
  // right after the next opening.
  state.resultsChanged();
  state.panelOpened();
  EXPECT_EQ(callsShown(), (std::vector<std::optional<int64_t>>{8, 8, 8}));
  state.setUsage(nullptr);
}

TEST_F(PanelStateTest, AgentServerRowsSayWhenTheAgentHasNoUsageRecord) {
  constexpr const char* kNoRecord = "No usage record for this agent";
  // The reason is expected in one case only: a store is present, counting is on, and the store
  // does not know the pair. A count of 0 is a real answer and needs no reason.
  struct Case {
    const char* name;
    int window; ///< the stored usage window
    bool hasUsage;
    std::optional<int64_t> count; ///< what the store answers for Claude Code's calls of "fine"
    std::optional<int64_t> calls;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"counted", 30, true, 4, 4, std::nullopt},
      {"counted as none", 30, true, 0, 0, std::nullopt},
      {"the store has no record", 30, true, std::nullopt, std::nullopt, kNoRecord},
      {"counting off", 0, true, 4, std::nullopt, std::nullopt},
      {"no usage store", 30, false, 4, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::PanelFixture fixture;
    fixture.engine.groupList = f.engine.groupList;
    fixture.defaults->set(Keys::kUsageWindow, c.window);
    test::FakeUsage usage;
    // Leaving the entry out makes the fake store answer that it has no record, which is not the
    // same as storing 0.
    if (c.count) {
      usage.counts[{"Code", "fine"}] = *c.count;
    }
    auto& state = fixture.make();
    state.panelOpened();
    if (c.hasUsage) {
      state.setUsage(&usage);
    }
    state.toggleAgent("Code");
    const auto& rows = state.openAgentRows().rows();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [](const AgentServerRow& one) { return one.server.name == "fine"; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->counts.calls, c.calls);
    EXPECT_EQ(row->counts.noCallsReason, c.reason);
    // The usage object goes away at the end of each round, before the fixture that owns the state.
    state.setUsage(nullptr);
  }
}

TEST_F(PanelStateTest, OverviewChecksUntilTheFirstPassAndCountsConnectorsOnlyWhileListed) {
  ClaudeConnector failing;
  failing.name = "Linear";
  failing.state = ClaudeConnector::State::failing;
  f.defaults->set(Keys::kIncludeClaudeConnectors, true);
  // The saved list is a JSON array, so the single connector is put in brackets. It has to be
  // stored before the state is created and opened.
  f.defaults->set(Keys::kClaudeConnectorsList, DefaultsData{"[" + Json::dump(failing.toJSON()) + "]"});
  f.defaults->set(Keys::kClaudeConnectorsAskedAt, f.now); // not due: the saved list is shown
  f.engine.firstPassDone = false;
  f.engine.groupList = {GroupBuilder("fine", HealthState::unknown).source("Code", HealthState::unknown)};
  auto& state = open();
  // The cases below depend on this connector; without it, needYou would be 0 for the wrong reason.
  ASSERT_EQ(state.connectors().size(), 1u);

  struct Case {
    const char* name;
    bool firstPassDone;
    bool refreshing;
    bool connectorsOn;
    std::optional<std::string> checkingLine;
    int needYou;
  };
  // The single server has state unknown, so a running pass reads "Checking 0 of 1". Either an
  // unfinished first pass or a refresh shows that line.
  const Case cases[] = {
      {"before the first check", false, false, true, "Checking 0 of 1", 1},
      {"first check done", true, false, true, std::nullopt, 1},
      {"checking all again", true, true, true, "Checking 0 of 1", 1},
      {"connectors no longer listed", true, false, false, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags and the preference change without a publish, and overview() reflects them at once,
    // so it is worked out on each call.
    f.engine.firstPassDone = c.firstPassDone;
    f.engine.refreshing = c.refreshing;
    f.defaults->set(Keys::kIncludeClaudeConnectors, c.connectorsOn);
    const PanelOverview overview = state.overview();
    EXPECT_EQ(overview.checkingLine, c.checkingLine);
    EXPECT_EQ(overview.needYou, c.needYou);
    // No server is broken here; the failing connector alone sets the flag, and it stops doing so
    // once connectors are not listed.
    EXPECT_EQ(overview.hasBroken, c.needYou > 0);
  }
}

} // namespace
} // namespace torvik::panel_state_test
