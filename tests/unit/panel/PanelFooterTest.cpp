// The footer's status line and its check button, decided by the panel state.
#include "model/AppPreferences.h"
#include "panel/PanelState.h"
#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::panel_footer_test {
namespace panel_footer_test {
namespace {

using namespace std::chrono_literals;
using test::GroupBuilder;

/// Two agents' servers, one broken, checked at different times; "ghost" is hidden and was
/// checked last.
struct FooterFixture {
  test::PanelFixture f;

  FooterFixture() {
    f.engine.groupList = {
        GroupBuilder("alpha", HealthState::healthy)
            .source("Code", HealthState::healthy)
            .checked(f.now - 10min),
        GroupBuilder("broken", HealthState::broken)
            .source("Cursor", HealthState::broken, "Exited with code 1")
            .checked(f.now - 20min),
        GroupBuilder("ghost", HealthState::healthy)
            .source("Code", HealthState::healthy)
            .checked(f.now - 2min),
    };
    // Hiding goes by the group's name. As ghost has the newest check, the tests can tell whether
    // hidden servers count towards the time.
    f.engine.hidden = {"ghost"};
  }
};

TEST(PanelFooter, TheLineSaysWhenAllServersWereCheckedOrHowTheCheckGoes) {
  struct Case {
    const char* name;
    PanelTab tab;
    bool refreshing;
    bool firstPassDone;
    const char* query;
    PanelFilter filter;
    bool checking;
    std::string text;
  };
  // Checking is expected when either the engine refreshes or its first pass has not ended. Tab,
  // query and filter vary only to show that they leave the line alone.
  const Case cases[] = {
      // The newest check of a hidden server counts: a check reaches hidden servers too.
      {"servers, idle", PanelTab::servers, false, true, "", PanelFilter::all, false,
       "Checked 2 min ago · 1 hidden"},
      {"agents, idle: when, not the agents' summary", PanelTab::agents, false, true, "", PanelFilter::all,
       false, "Checked 2 min ago · 1 hidden"},
      {"agents, idle, searched and filtered", PanelTab::agents, false, true, "nothing matches",
       PanelFilter::problems, false, "Checked 2 min ago · 1 hidden"},
      {"servers, checking", PanelTab::servers, true, true, "", PanelFilter::all, true, "Checking…"},
      {"agents, checking, searched", PanelTab::agents, true, true, "nothing matches", PanelFilter::all, true,
       "Checking…"},
      {"before the first pass has ended", PanelTab::servers, false, false, "", PanelFilter::all, true,
       "Checking…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so that no tab, query or filter carries over.
    FooterFixture p;
    p.f.engine.refreshing = c.refreshing;
    p.f.engine.firstPassDone = c.firstPassDone;
    PanelState& state = p.f.make();
    state.setTab(c.tab);
    state.setQuery(c.query);
    state.pickFilter(c.filter);
    const PanelFooter footer = state.footer(p.f.now);
    EXPECT_EQ(footer.isChecking, c.checking);
    EXPECT_EQ(state.isChecking(), c.checking);
    EXPECT_EQ(footer.text, c.text);
  }
}

TEST(PanelFooter, TheTooltipSumsUpTheVisibleServersThenSaysWhenTheyWereChecked) {
  FooterFixture p;
  PanelState& state = p.f.make();
  // The sum covers alpha and broken only. Ghost is left out of it, yet still supplies the 2
  // minutes and the "1 hidden".
  EXPECT_EQ(state.footer(p.f.now).tooltip, "2 servers · 1 broken\nChecked 2 min ago · 1 hidden");

  // The engine changes under an existing state, and the next footer() call must show it. A lone
  // server without any check time gives "Not checked yet".
  p.f.engine.firstPassDone = false;
  p.f.engine.groupList = {GroupBuilder("alpha", HealthState::unknown).source("Code", HealthState::unknown)};
  p.f.engine.hidden.clear();
  EXPECT_EQ(state.footer(p.f.now).tooltip, "Checking… · 1 server\nNot checked yet");
}

TEST(PanelFooter, TheLineFollowsTheClock) {
  FooterFixture p;
  PanelState& state = p.f.make();
  // Ghost's check is 2 minutes old at f.now, and 5 more make 7: the age comes from the time passed
  // in.
  EXPECT_EQ(state.footer(p.f.now + 5min).text, "Checked 7 min ago · 1 hidden");
}

TEST(PanelFooter, TheOverviewShowsProgressUntilTheFirstPassHasEnded) {
  FooterFixture p;
  p.f.engine.firstPassDone = false;
  p.f.engine.groupList.push_back(
      GroupBuilder("new", HealthState::unknown).source("Code", HealthState::unknown));
  PanelState& state = p.f.make();
  // Three servers are visible: alpha and broken have a result, new is still unknown. Ghost is
  // hidden and counts in neither number; with it the line would say 3 of 4.
  EXPECT_EQ(state.overview().checkingLine, std::optional<std::string>("Checking 2 of 3"));
  p.f.engine.firstPassDone = true;
  EXPECT_EQ(state.overview().checkingLine, std::nullopt);
}

// Adds a counted connectors loader to the footer's servers, to test how a check of all servers and
// the connectors query follow each other.
class CheckAllServers : public ::testing::Test {
protected:
  void SetUp() override {
    p.f.defaults->set(AppPreferences::Keys::kIncludeClaudeConnectors, true);
    p.f.connectorsLoader = [this](std::stop_token) {
      ++queries;
      return ClaudeConnectors::LoadResult::list({});
    };
  }
  /// Opens the panel once, so the connectors were asked for just now and are not due again.
  PanelState& openedState() {
    // The fixture keeps ownership of the state, so the returned reference is valid only until
    // p.f.state is reset.
    PanelState& state = p.f.make();
    state.panelOpened();
    p.f.settle();
    return state;
  }

  FooterFixture p;
  int queries = 0;
};

TEST_F(CheckAllServers, AsksTheConnectorsAgainOnlyOnceTheCheckHasEnded) {
  PanelState& state = openedState();
  ASSERT_EQ(queries, 1);
  state.checkAllServers();
  // The fake engine only counts the request and keeps the callback, so the check stays open until
  // the test calls that callback.
  EXPECT_EQ(p.f.engine.refreshAllRequests, 1);
  p.f.settle();
  EXPECT_EQ(queries, 1) << "the connectors wait for the check";

  p.f.now += 1min;
  ASSERT_EQ(p.f.engine.refreshAllDone.size(), 1u);
  // Ends the check. One minute after the last answer a query would not be due by age, so this one
  // has to be forced.
  p.f.engine.refreshAllDone[0]();
  p.f.settle();
  EXPECT_EQ(queries, 2) << "asked again although the last answer is a minute old";
  EXPECT_EQ(p.f.defaults->date(AppPreferences::Keys::kClaudeConnectorsAskedAt), p.f.now);
}

TEST_F(CheckAllServers, DoesNothingWhileAServerCheckRuns) {
  struct Case {
    const char* name;
    bool refreshing;
    bool firstPassDone;
  };
  const Case cases[] = {
      {"a check of all servers runs", true, true},
      {"the first pass has not ended", false, false},
  };
  // Each case sets one of the two conditions alone, which shows that either is enough to block the
  // request.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.f.engine.refreshing = c.refreshing;
    p.f.engine.firstPassDone = c.firstPassDone;
    // The engine is shared by the cases, so its counter starts from zero each time.
    p.f.engine.refreshAllRequests = 0;
    p.f.make().checkAllServers();
    EXPECT_EQ(p.f.engine.refreshAllRequests, 0);
  }
}

TEST_F(CheckAllServers, ACheckEndingAfterTheStateIsGoneAsksNothing) {
  openedState().checkAllServers();
  ASSERT_EQ(p.f.engine.refreshAllDone.size(), 1u);
  // The engine still holds the callback after the state is destroyed, as when the program quits
  // during a check. Calling it must neither touch the dead state nor start a query.
  p.f.state.reset();
  p.f.engine.refreshAllDone[0]();
  p.f.settle();
  // The one query counted is from the opening in openedState().
  EXPECT_EQ(queries, 1);
}

} // namespace
} // namespace panel_footer_test
} // namespace torvik::panel_footer_test
