/*
 * Drives the panel state through switches, filters, tool edits and asks against a fake engine and
 * a fake ask list, with no config files written. A request makes a plan pending, confirming it
 * hands a write to the engine, and the engine holds that write until the test delivers an outcome
 * by hand. That gap lets the tests look at the state while a write is under way and choose whether
 * it succeeds. The lists kept by the fakes (plans, writes, asks done, asks refused) show what the
 * state really requested.
 */
#include "panel/PanelState.h"
#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::panel_switch_flow_test {
namespace {

using namespace std::chrono_literals;
using test::GroupBuilder;
using Outcome = SwitchWriter::Outcome;
using WriteError = SwitchWriter::WriteError;

// Dated five minutes before the fixed test time, so the ask is well within the day it may wait and
// a yes can lead to a plan.
AgentAsk makeAsk(const std::string& id,
                 const std::string& server,
                 AgentAsk::Action action,
                 std::optional<std::string> tool = std::nullopt) {
  AgentAsk ask;
  ask.id = id;
  ask.server = server;
  ask.action = action;
  ask.tool = std::move(tool);
  ask.reason = "it keeps failing";
  ask.agent = "Code";
  ask.asked = test::kPanelTestNow - std::chrono::minutes(5);
  return ask;
}

// One second more than 24 hours old, just past the deadline: a yes to it plans nothing, while a no
// is still recorded.
AgentAsk expiredAsk(const std::string& id, const std::string& server, AgentAsk::Action action) {
  AgentAsk ask = makeAsk(id, server, action);
  ask.asked = test::kPanelTestNow - std::chrono::hours(24) - std::chrono::seconds(1);
  return ask;
}

// The group has two sources in a fixed order that the tests index directly: 0 is Code and 1 is
// Cursor.
class PanelSwitchFlowTest : public ::testing::Test {
protected:
  void SetUp() override {
    f.engine.groupList = {GroupBuilder("alpha", HealthState::healthy)
                              .source("Code", HealthState::healthy)
                              .source("Cursor", HealthState::healthy)
                              .tools({"read", "write"})};
  }
  // Builds the state and selects alpha's row. Tests that need other asks or a project loader set
  // them before calling this.
  PanelState& open() {
    auto& state = f.make();
    state.panelOpened();
    state.setTab(PanelTab::servers);
    state.rowClicked("alpha");
    return state;
  }
  /// Finishes the oldest write the engine holds.
  void finishWrite(const Outcome& outcome) {
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_FALSE(f.engine.writes.empty());
    // The entry is taken out of the list before its callback runs, so the callback meets a list
    // without it and no reference into the list is held while the state reacts.
    auto write = std::move(f.engine.writes.front());
    f.engine.writes.erase(f.engine.writes.begin());
    write.second(outcome);
  }

  test::PanelFixture f;
};

TEST_F(PanelSwitchFlowTest, PlanFromOneRowIsLimitedToItAndSoIsTheRemadePlan) {
  auto& state = open();
  const GroupSource source = f.engine.groupList[0].sources[1];
  std::vector<PanelEngine::IDs> asked;
  // Records the ids of every plan request, so the one made after the failure can be compared with
  // the first.
  f.engine.planSwitch = [&](const std::string& name, const PanelEngine::IDs& ids, bool on) {
    asked.push_back(ids);
    return test::FakePanelEngine::plan(name, on, std::nullopt, std::nullopt);
  };
  state.askSwitch("alpha", source, false);
  EXPECT_EQ(state.pendingSwitchIDs(), (std::set<std::string>{source.configID}));
  state.confirmSwitch();
  finishWrite(Outcome{{}, WriteError::failed("/cfg/alpha.json")});
  // The first plan came from the request and the second from the failed write. Equal ids mean that
  // a retry can't spread from Cursor's row to the whole group.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1], asked[0]);
  // The text names Code although Cursor's row was switched, because the agent comes from the
  // plan's change and the fake plan lists Code for this path.
  EXPECT_EQ(state.switchError(), "Code's file could not be written. Nothing in it changed.");
  EXPECT_TRUE(state.pendingSwitch());
  EXPECT_FALSE(state.isApplyingSwitch());
}

// A plan carries its kind in two optional fields: filter for setting up or removing the filter,
// tools for hiding and showing. If the second plan lost them, confirming it would switch the whole
// server instead.
TEST_F(PanelSwitchFlowTest, AFailedWriteIsPlannedAgainAsTheSameChange) {
  struct Case {
    const char* name;
    std::function<void(PanelState&)> ask;
    std::optional<bool> filter;
    std::optional<ToolEdit> tools;
  };
  const Case cases[] = {
      {"setting the filter up", [](PanelState& state) { state.askFilter("alpha", true); }, true,
       std::nullopt},
      {"removing the filter", [](PanelState& state) { state.askFilter("alpha", false); }, false,
       std::nullopt},
      {"hiding and showing tools", [](PanelState& state) { state.askTools("alpha", {"read"}, {"write"}); },
       std::nullopt, ToolEdit{{"read"}, {"write"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own fixture so that the counts of plans and writes start from zero; only
    // the groups are taken from the shared one.
    test::PanelFixture fixture;
    fixture.engine.groupList = f.engine.groupList;
    auto& state = fixture.make();
    state.panelOpened();
    state.rowClicked("alpha");
    c.ask(state);
    ASSERT_TRUE(state.pendingSwitch());
    EXPECT_EQ(state.pendingSwitch()->filter, c.filter);
    EXPECT_EQ(state.pendingSwitch()->tools, c.tools);
    state.confirmSwitch();
    ASSERT_EQ(fixture.engine.writes.size(), 1u);
    // The callback is called directly because finishWrite() works on the shared fixture, not on
    // this case's own.
    fixture.engine.writes[0].second(Outcome{{}, WriteError::fileChanged("/cfg/alpha.json")});

    EXPECT_EQ(state.switchError(),
              "Code's file changed while this was open, so it was not written. Look again and confirm.");
    ASSERT_EQ(fixture.engine.planned.size(), 2u) << "planned again from the files as they are now";
    ASSERT_TRUE(state.pendingSwitch());
    EXPECT_EQ(state.pendingSwitch()->filter, c.filter) << "never a switch of the server instead";
    EXPECT_EQ(state.pendingSwitch()->tools, c.tools);
    EXPECT_FALSE(state.isApplyingSwitch());
  }
}

// Unticking is a choice offered for tool edits. A switch has to reach every file in its plan, so
// ticked() returns such a plan unchanged.
TEST_F(PanelSwitchFlowTest, UntickedFilesNarrowOnlyToolPlans) {
  auto plan = test::FakePanelEngine::plan("alpha", false, ToolEdit{{"read"}, {}}, std::nullopt);
  // The plan now has two changes that differ only in their path. With /cfg/alpha.json unticked,
  // the one for /cfg/other.json is left.
  plan.changes.push_back(plan.changes[0]);
  plan.changes[1].path = "/cfg/other.json";
  const std::set<std::string> unticked{"/cfg/alpha.json"};
  const auto narrowed = PanelState::ticked(plan, unticked);
  ASSERT_EQ(narrowed.changes.size(), 1u);
  EXPECT_EQ(narrowed.changes[0].path, "/cfg/other.json");

  auto switchPlan = plan;
  // Without a tool edit the same two changes count as a switch, and the same unticked path removes
  // neither.
  switchPlan.tools.reset();
  EXPECT_EQ(PanelState::ticked(switchPlan, unticked), switchPlan);
  EXPECT_EQ(PanelState::ticked(plan, {}), plan);
}

// Unticking the plan's one file leaves no changes, so confirming must neither start a write nor
// leave the state marked as applying.
TEST_F(PanelSwitchFlowTest, ToolPlanWithEveryFileUntickedIsNotWritten) {
  auto& state = open();
  state.askTools("alpha", {"read"}, {});
  state.setUntickedPaths({"/cfg/alpha.json"});
  state.confirmSwitch();
  EXPECT_FALSE(state.isApplyingSwitch());
  EXPECT_TRUE(f.engine.writes.empty());
}

TEST_F(PanelSwitchFlowTest, ConfirmingTwiceWritesOnceAndTheCardClosingKeepsTheWrite) {
  auto& state = open();
  state.askSwitch("alpha", std::nullopt, false);
  state.confirmSwitch();
  // The first write is still held by the engine at this point, so the second confirmation has to
  // be ignored.
  state.confirmSwitch();
  EXPECT_EQ(f.engine.writes.size(), 1u);
  // Closing the card or cancelling would normally drop the preview. While a write is under way the
  // plan must stay, since its outcome is still to be matched with it; it goes once the outcome
  // arrives.
  state.closeCard();
  state.cancelSwitch();
  EXPECT_TRUE(state.pendingSwitch());
  finishWrite(Outcome{{"/cfg/alpha.json"}, std::nullopt});
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_FALSE(state.isApplyingSwitch());
}

TEST_F(PanelSwitchFlowTest, SwitchNotesGoToTheWrittenSourcesAndClaudeCodeToItsSettingsFile) {
  // Code's source points to a project file while the change goes to the settings file, so
  // comparing paths alone would not find the source that the note belongs to.
  f.engine.groupList[0].sources[0].path = "/proj/.mcp.json"; // declared in a project file
  f.engine.groupList[0].sources[1].path = "/cfg/cursor.json";
  f.engine.planSwitch = [&](const std::string& name, const PanelEngine::IDs&, bool on) {
    SwitchPlan plan = test::FakePanelEngine::plan(name, on, std::nullopt, std::nullopt);
    plan.changes[0].path = f.engine.settingsPath;
    plan.changes[0].when = "Restart Claude Code.";
    // Copied from the first change, then given its own path, agent and note, so the two changes
    // differ in all that the result is matched by.
    SwitchChange cursor = plan.changes[0];
    cursor.path = "/cfg/cursor.json";
    cursor.agents = {"Cursor"};
    cursor.when = "Cursor notices at once.";
    plan.changes.push_back(cursor);
    return plan;
  };
  auto& state = open();
  state.askSwitch("alpha", std::nullopt, false);
  state.confirmSwitch();
  // A partial outcome: the settings file was written and Cursor's was not.
  finishWrite(Outcome{{f.engine.settingsPath}, WriteError::failed("/cfg/cursor.json")});
  const auto& sources = f.engine.groupList[0].sources;
  // Only the source whose change was written gets a note. Telling the user that Cursor notices at
  // once would be wrong, as its file stayed as it was.
  EXPECT_EQ(state.switchNotes(),
            (std::map<std::string, std::string>{{sources[0].configID, "Restart Claude Code."}}));
  EXPECT_EQ(state.switchError(), "Cursor's file could not be written. Nothing in it changed.");
}

TEST_F(PanelSwitchFlowTest, ErrorTextsNameTheAgentElseTheFile) {
  auto plan = test::FakePanelEngine::plan("alpha", false, std::nullopt, std::nullopt);
  // A second file that no agent is named for, as a plan may list a shared file.
  SwitchChange unnamed = plan.changes[0];
  unnamed.path = "/proj/.vscode/mcp.json";
  unnamed.agents.clear();
  plan.changes.push_back(unnamed);
  struct Case {
    WriteError error;
    std::string text;
  };
  // The error's path is looked up among the plan's changes. A change with an agent gives "Code's
  // file", and one without agents gives the file name, as in "mcp.json". A path that is not in the
  // plan also gives its file name, "config.toml", and an empty path becomes "A file".
  const Case cases[] = {
      {WriteError::fileChanged("/cfg/alpha.json"),
       "Code's file changed while this was open, so it was not written. Look again and confirm."},
      {WriteError::failed("/cfg/alpha.json"), "Code's file could not be written. Nothing in it changed."},
      {WriteError::failed("/proj/.vscode/mcp.json"), "mcp.json could not be written. Nothing in it changed."},
      {WriteError::fileChanged("/proj/.vscode/mcp.json"),
       "mcp.json changed while this was open, so it was not written. Look again and confirm."},
      {WriteError::failed("/elsewhere/config.toml"),
       "config.toml could not be written. Nothing in it changed."},
      {WriteError::failed(""), "A file could not be written. Nothing in it changed."},
      {WriteError::linkLoop("/cfg/alpha.json"),
       "Code's file is a symbolic link that leads round in a loop, so it was not written. Nothing in it "
       "changed."},
      {WriteError::linkToMissingFolder("/proj/.vscode/mcp.json", "/home/u/dotfiles/vscode"),
       "mcp.json is a symbolic link into /home/u/dotfiles/vscode, a folder that does not exist, so it was "
       "not "
       "written. Nothing in it changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PanelState::switchErrorText(c.error, plan), c.text);
  }
}

TEST_F(PanelSwitchFlowTest, ToolPlanWriteReloadsTheHiddenTools) {
  auto& state = open();
  state.askTools("alpha", {"read"}, {});
  state.confirmSwitch();
  // Set after the confirmation and before the outcome, so the state can show this value only if it
  // reads the hidden tools again once the write is done.
  f.engine.hiddenByGroup["alpha"] = {{"id", {"read"}}};
  finishWrite(Outcome{{"/cfg/alpha.json"}, std::nullopt});
  EXPECT_EQ(state.hiddenToolsGroup(), "alpha");
  EXPECT_EQ(state.hiddenTools(), (std::map<std::string, std::set<std::string>>{{"id", {"read"}}}));
  EXPECT_EQ(f.engine.hiddenToolRefreshes, 1);
}

// With switches disabled, all three ways to a plan are closed: a switch, a filter and a yes to an
// ask. The ask is neither completed nor refused, so it is still there to answer later.
TEST_F(PanelSwitchFlowTest, SwitchesDisabledPlanNothing) {
  f.engine.switches = false;
  f.asks.waiting = {makeAsk("A1", "alpha", AgentAsk::Action::turnOff)};
  auto& state = open();
  state.askSwitch("alpha", std::nullopt, false);
  state.askFilter("alpha", true);
  state.answerAsk(f.asks.waiting[0], true);
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_EQ(f.asks.waiting.size(), 1u);
}

// Each case answers one ask and then checks everything the answer may touch: the preview, both
// answer lists, the plans requested, the refusal and the waiting list.
TEST_F(PanelSwitchFlowTest, AsksAnswered) {
  struct Case {
    const char* name;
    AgentAsk ask;
    bool yes;
    bool planEmpty; ///< the server is already as asked
    bool pending;   ///< a preview answers the ask
    std::vector<std::string> done;
    std::vector<std::string> noes;
    std::vector<std::string> planned = {}; ///< the servers plans were asked for
    bool refused = false;                  ///< no plan can be made from the ask
  };
  // The values are positional, in the order of the fields above. Where a case stops early, it
  // expects no plan and no refusal through the defaults of the last two fields.
  const Case cases[] = {
      {"no answers at once",
       makeAsk("A", "alpha", AgentAsk::Action::turnOff),
       false,
       false,
       false,
       {},
       {"A"}},
      {"yes shows the preview",
       makeAsk("A", "alpha", AgentAsk::Action::turnOff),
       true,
       false,
       true,
       {},
       {},
       {"alpha"}},
      {"yes with nothing to change completes",
       makeAsk("A", "alpha", AgentAsk::Action::turnOn),
       true,
       true,
       false,
       {"A"},
       {},
       {"alpha"}},
      {"hide a tool",
       makeAsk("A", "alpha", AgentAsk::Action::hideTool, "read"),
       true,
       false,
       true,
       {},
       {},
       {"alpha"}},
      {"show a tool the engine has hidden",
       makeAsk("A", "alpha", AgentAsk::Action::showTool, "write"),
       true,
       false,
       true,
       {},
       {},
       {"alpha"}},
      {"the server under another spelling is planned under its own name",
       makeAsk("A", "ALPHA", AgentAsk::Action::turnOff),
       true,
       false,
       true,
       {},
       {},
       {"alpha"}},
      {"yes to an ask past its deadline plans nothing",
       expiredAsk("A", "alpha", AgentAsk::Action::turnOff),
       true,
       false,
       false,
       {},
       {}},
      {"no to an ask past its deadline",
       expiredAsk("A", "alpha", AgentAsk::Action::turnOff),
       false,
       false,
       false,
       {},
       {"A"}},
      // What changed since the agent asked is the plan's to find; a yes never becomes a no.
      {"a server that is gone: the engine finds no entry to change",
       makeAsk("A", "gone", AgentAsk::Action::turnOff),
       true,
       true,
       false,
       {"A"},
       {},
       {"gone"}},
      {"a tool the server does not list any more",
       makeAsk("A", "alpha", AgentAsk::Action::hideTool, "delete"),
       true,
       false,
       true,
       {},
       {},
       {"alpha"}},
      {"showing a tool that is not hidden: nothing to change",
       makeAsk("A", "alpha", AgentAsk::Action::showTool, "read"),
       true,
       true,
       false,
       {"A"},
       {},
       {"alpha"}},
      {"a tool ask without a tool waits, and says why",
       makeAsk("A", "alpha", AgentAsk::Action::showTool),
       true,
       false,
       false,
       {},
       {},
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::PanelFixture fixture;
    fixture.engine.groupList = f.engine.groupList;
    // Cursor's entry hides "write"; the engine keeps that in its own map.
    fixture.engine.hiddenByGroup["alpha"] = {{"id:Cursor:alpha", {"write"}}};
    fixture.asks.waiting = {c.ask};
    // Both hooks are replaced because the ask may concern the server or a tool. The plans keep the
    // request but hold no changes and no problems, which the state treats as already done. The
    // fake engine still lists them as planned.
    if (c.planEmpty) {
      fixture.engine.planSwitch = [](const std::string& name, const PanelEngine::IDs&, bool on) {
        SwitchPlan plan;
        plan.server = name;
        plan.turnOn = on;
        return plan;
      };
      fixture.engine.planTools = [](const std::string& name, const PanelEngine::IDs&,
                                    const std::vector<std::string>& hide,
                                    const std::vector<std::string>& show) {
        SwitchPlan plan;
        plan.server = name;
        plan.tools = ToolEdit{hide, show};
        return plan;
      };
    }
    auto& state = fixture.make();
    state.answerAsk(c.ask, c.yes);
    EXPECT_EQ(state.pendingAskID().has_value(), c.pending);
    EXPECT_EQ(state.pendingSwitch().has_value(), c.pending);
    EXPECT_EQ(fixture.asks.done, c.done);
    EXPECT_EQ(fixture.asks.noes, c.noes);
    // Names show which spelling reached the engine: "ALPHA" is planned as "alpha", the group's own
    // name, while "gone" matches no group and is passed on as it was asked.
    std::vector<std::string> planned;
    for (const auto& plan : fixture.engine.planned) {
      planned.push_back(plan.server);
    }
    EXPECT_EQ(planned, c.planned);
    EXPECT_EQ(state.askRefusal().has_value(), c.refused) << "a refused yes says why";
    // An ask leaves the waiting list exactly when it is completed or refused with a no. After "yes
    // shows the preview" both lists are empty, so one ask still waits.
    EXPECT_EQ(fixture.asks.waiting.size(), c.done.empty() && c.noes.empty() ? 1u : 0u);
    if (c.pending) {
      EXPECT_EQ(state.pendingAsk(), c.ask);
    }
  }
}

// The ask is recent and names a known server, but it was never put in the waiting list. The state
// has to check that list and not rely on the ask it is handed, which may have been answered
// elsewhere in the meantime.
TEST_F(PanelSwitchFlowTest, YesToAnAskThatNoLongerWaitsDoesNothing) {
  const AgentAsk answered = makeAsk("A1", "alpha", AgentAsk::Action::turnOff);
  auto& state = open();
  state.answerAsk(answered, true);
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_TRUE(f.engine.planned.empty());
  EXPECT_TRUE(f.asks.done.empty());
  EXPECT_TRUE(f.asks.noes.empty());
}

TEST_F(PanelSwitchFlowTest, RefusalIsClearedByTheNextAnswerAndWhenThePanelCloses) {
  // The first and third are tool asks that name no tool, so a yes to them is refused; the one in
  // between can be planned.
  f.asks.waiting = {makeAsk("A1", "alpha", AgentAsk::Action::hideTool),
                    makeAsk("A2", "alpha", AgentAsk::Action::turnOff),
                    makeAsk("A3", "alpha", AgentAsk::Action::showTool)};
  auto& state = open();
  state.answerAsk(f.asks.waiting[0], true);
  ASSERT_TRUE(state.askRefusal());
  EXPECT_NE(state.askRefusal()->find("no tool"), std::string::npos) << *state.askRefusal();
  // An answer that works clears the earlier refusal, so its text can't be taken as being about the
  // new preview.
  state.answerAsk(f.asks.waiting[1], true);
  EXPECT_FALSE(state.askRefusal());
  EXPECT_EQ(state.pendingAskID(), "A2");

  state.answerAsk(f.asks.waiting[2], true);
  ASSERT_TRUE(state.askRefusal());
  state.panelClosed();
  EXPECT_FALSE(state.askRefusal());
  // The second ask counts here too, since its preview was never confirmed.
  EXPECT_EQ(f.asks.waiting.size(), 3u) << "refused yeses leave their asks waiting";
  EXPECT_TRUE(f.asks.noes.empty());
}

// A plan with problems and no changes is not the same as an empty plan. Completing the ask would
// tell the agent that the server is off when it is not, so the preview stays up with the problems.
TEST_F(PanelSwitchFlowTest, APlanOfProblemsAloneIsShownWithThemAndTheAskWaits) {
  f.asks.waiting = {makeAsk("A1", "alpha", AgentAsk::Action::turnOff)};
  f.engine.planSwitch = [](const std::string& name, const PanelEngine::IDs&, bool on) {
    SwitchPlan plan;
    plan.server = name;
    plan.turnOn = on;
    plan.problems = {"Cursor: torvik can't change its file safely, so it is left alone."};
    return plan;
  };
  auto& state = open();
  state.answerAsk(f.asks.waiting[0], true);
  ASSERT_TRUE(state.pendingSwitch());
  EXPECT_EQ(state.pendingSwitch()->problems,
            std::vector<std::string>{"Cursor: torvik can't change its file safely, so it is left alone."});
  EXPECT_EQ(state.pendingAskID(), "A1");
  // Confirming has no changes to hand over, so no write starts and the ask gets no answer.
  state.confirmSwitch();
  EXPECT_TRUE(f.engine.writes.empty()) << "there is nothing to write";
  EXPECT_TRUE(f.asks.done.empty());
  EXPECT_TRUE(f.asks.noes.empty());
  EXPECT_EQ(f.asks.waiting.size(), 1u);
}

TEST_F(PanelSwitchFlowTest, AskIsCompletedOnlyByASuccessfulWrite) {
  f.asks.waiting = {makeAsk("A1", "alpha", AgentAsk::Action::turnOff)};
  auto& state = open();
  state.answerAsk(f.asks.waiting[0], true);
  state.confirmSwitch();
  // After the failure the ask stays tied to the plan that was made again. Without that link the
  // next confirmation would change the file but never complete the ask.
  finishWrite(Outcome{{}, WriteError::fileChanged("/cfg/alpha.json")});
  EXPECT_TRUE(f.asks.done.empty());
  EXPECT_EQ(state.pendingAskID(), "A1");
  EXPECT_TRUE(state.switchError());

  state.confirmSwitch();
  finishWrite(Outcome{{"/cfg/alpha.json"}, std::nullopt});
  EXPECT_EQ(f.asks.done, (std::vector<std::string>{"A1"}));
  EXPECT_EQ(state.pendingAskID(), std::nullopt);
  EXPECT_FALSE(state.pendingSwitch());
}

// Cancelling drops the link between ask and preview but is not a no: the ask stays in the list,
// and a second yes brings the preview back.
TEST_F(PanelSwitchFlowTest, CancellingAnAsksPreviewLeavesItWaiting) {
  f.asks.waiting = {makeAsk("A1", "alpha", AgentAsk::Action::turnOff)};
  auto& state = open();
  state.answerAsk(f.asks.waiting[0], true);
  state.cancelSwitch();
  EXPECT_EQ(state.pendingAskID(), std::nullopt);
  EXPECT_EQ(f.asks.waiting.size(), 1u);
  state.answerAsk(f.asks.waiting[0], true);
  EXPECT_EQ(state.pendingAskID(), "A1");
}

TEST_F(PanelSwitchFlowTest, ShowAskOpensTheCardNowOrAfterThePanelOpens) {
  f.engine.groupList.push_back(
      GroupBuilder("My Server", HealthState::broken).source("Code", HealthState::broken));
  auto& state = f.make();
  // The panel is still closed, so the row is selected and the card is only remembered in
  // serverToOpen(). The ask's spelling "my-server" finds the group "My Server".
  state.showAsk("my-server");
  EXPECT_EQ(state.tab(), PanelTab::servers);
  EXPECT_EQ(state.selectedName(), "My Server");
  EXPECT_FALSE(state.isCardOpen());
  EXPECT_EQ(state.serverToOpen(), "My Server");

  state.panelOpened();
  EXPECT_FALSE(state.isCardOpen());
  // Opening the panel does not open the card at once; it follows as the test's loop moves forward
  // in time.
  f.loop.advance(250ms);
  EXPECT_TRUE(state.isCardOpen());
  EXPECT_EQ(state.tab(), PanelTab::servers);
  EXPECT_EQ(state.selectedName(), "My Server");

  // Already open and visible: at once.
  state.closeCard();
  state.showAsk("alpha");
  EXPECT_TRUE(state.isCardOpen());
  EXPECT_EQ(state.selectedName(), "alpha");

  // A name that matches no group leaves the selection where it was.
  state.showAsk("nobody");
  EXPECT_EQ(state.selectedName(), "alpha");
}

TEST_F(PanelSwitchFlowTest, AnAnsweredAskDisappearsFromTheRows) {
  f.asks.waiting = {makeAsk("A1", "alpha", AgentAsk::Action::turnOff)};
  auto& state = open();
  // Reads the rows again on each call, so the second check sees the list after the answer and not
  // a copy from before it.
  const auto alphaRow = [&] {
    for (const auto& row : state.serverRows().rows()) {
      if (row.kind == ServerListRow::Kind::server && row.group.name == "alpha") {
        return row;
      }
    }
    return ServerListRow{};
  };
  EXPECT_TRUE(alphaRow().asksYou);
  // The no goes straight to the ask list, past the panel state, so the rows have to follow that
  // list and not what the state itself has answered.
  f.asks.answerNo("A1"); // answered in the ask window
  EXPECT_FALSE(alphaRow().asksYou);
}

TEST_F(PanelSwitchFlowTest, ProjectOffNoteOnlyForClaudeCodesUserEntry) {
  f.projectOffLoader = [] { return PanelState::ProjectOffMap{{"alpha", {"site"}}}; };
  auto& state = open();
  // The loader's result has to reach the state before the note is read.
  f.settle();
  GroupSource user = f.engine.groupList[0].sources[0];
  EXPECT_EQ(state.projectOffNote("alpha", user), "Off in one project: site");
  // Each of the three sources fails for a single reason: a project's label, an entry that is
  // already off, or another agent. The first two are copies of the user entry that did get the
  // note, so nothing else can explain the difference.
  GroupSource project = user;
  project.label = "Code (site)";
  GroupSource off = user;
  off.state = HealthState::off;
  GroupSource other = f.engine.groupList[0].sources[1];
  for (const auto& source : {project, off, other}) {
    EXPECT_EQ(state.projectOffNote("alpha", source), std::nullopt);
  }
}

} // namespace
} // namespace torvik::panel_switch_flow_test
