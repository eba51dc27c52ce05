/*
 * Pins what the confirmation sheet of a pending switch plan shows and which clicks it accepts. A
 * test hands a ready-made plan to the fake engine's planners and asks the panel state for a
 * switch, a filter or a tool edit; the state then keeps the returned plan as pending. The sheet is
 * computed from the state, that plan and a home folder, so a view is a snapshot: after a tick, a
 * confirm or a finished write it has to be computed again. Writes stay recorded in the fake engine
 * until the test calls their completion, which lets it look at the sheet in between.
 */
#include "card/SwitchSheet.h"

#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::switch_sheet_test {
namespace {

using test::GroupBuilder;

// The three diff lines start with a minus, a plus and a space, and the colour test below relies on
// exactly that order. An empty `agent` leaves the agents list empty, which gives a file whose
// agent has no name to show.
SwitchChange sheetChange(const std::string& agent, const std::string& path) {
  SwitchChange change;
  if (!agent.empty()) {
    change.agents = {agent};
  }
  change.path = path;
  change.what = "Its entry is removed.";
  change.when = "Takes effect when " + agent + " restarts.";
  change.diff = {"- \"github\": {", "+ \"github\": { \"disabled\": true,", "  \"command\": \"npx\""};
  return change;
}

/// A panel state with a pending plan chosen by each test.
class SwitchSheetTest : public ::testing::Test {
protected:
  // One server with one source is enough, because the files a sheet shows come from the plan and
  // not from this list. Tests that need the source to be switchable set its `canSwitch`
  // themselves.
  void SetUp() override {
    f.engine.groupList = {GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy)};
  }
  /// Makes `plan` the pending one, as a planner would.
  PanelState& pending(SwitchPlan plan) {
    // The planners capture `plan` by value because they outlive this call: the state plans again
    // after a failed write, when the parameter is long gone. All three are replaced, so whichever
    // ask follows gets the same plan.
    f.engine.planTools = [plan](const std::string&, const PanelEngine::IDs&, const std::vector<std::string>&,
                                const std::vector<std::string>&) { return plan; };
    f.engine.planSwitch = [plan](const std::string&, const PanelEngine::IDs&, bool) { return plan; };
    f.engine.planFilter = [plan](const std::string&, bool) { return plan; };
    // The state is made once and then reused. A reference from an earlier call therefore still
    // holds, and a test can put a second plan over the first.
    auto& state = f.state ? *f.state : f.make();
    // The ask has to match the kind of the plan. A filter is looked at first, then a tool edit; a
    // plan with neither is a server switch, asked for with no single declaration, which means
    // everywhere.
    if (plan.filter) {
      state.askFilter("github", *plan.filter);
    } else if (plan.tools) {
      state.askTools("github", plan.tools->hide.empty() ? std::vector<std::string>{} : plan.tools->hide,
                     plan.tools->show);
    } else {
      state.askSwitch("github", std::nullopt, plan.turnOn);
    }
    return state;
  }
  // Needs a pending plan, since `pendingSwitch()` is dereferenced here; once a write has succeeded
  // there is none. The home folder given is the one the sheet shortens to `~` in paths.
  SwitchSheetView sheet() { return SwitchSheet::view(*f.state, *f.state->pendingSwitch(), "/home/u"); }

  // A tool edit that hides `search` in three files, two with a named agent and one without, and
  // that had to skip Goose. Tests turn it into a server switch by resetting `tools`.
  static SwitchPlan toolPlan() {
    SwitchPlan plan;
    plan.server = "github";
    plan.tools = ToolEdit{{"search"}, {}};
    plan.changes = {sheetChange("Claude Code", "/home/u/.claude.json"),
                    sheetChange("Cursor", "/home/u/.cursor/mcp.json"), sheetChange("", "/home/u/.x.json")};
    plan.skipped = {"Goose"};
    return plan;
  }

  // Holds the fake engine and the asks, which a test can fill before the state exists; the state
  // comes with the first `pending()` or `make()`.
  test::PanelFixture f;
};

// With an empty `changes` list the optional lines for reassurance, toggle, backup and confirm all
// stay unset, and the dismiss button reads `Close` where a plan with files has `Cancel`.
TEST_F(SwitchSheetTest, PlanWithoutChangesCanOnlyBeClosed) {
  SwitchPlan plan;
  plan.server = "github";
  plan.skipped = {"Goose"};
  pending(plan);
  const auto view = sheet();
  EXPECT_EQ(view.title, "Nothing to change");
  EXPECT_FALSE(view.reassurance);
  EXPECT_FALSE(view.toggleTitle);
  EXPECT_FALSE(view.backupLine);
  EXPECT_TRUE(view.skipped.empty()); // a server switch words its skipped agents as a note
  EXPECT_EQ(view.notes, (std::vector<std::string>{"No switch for Goose yet: turn it off there by hand."}));
  EXPECT_EQ(view.dismissTitle, "Close");
  EXPECT_FALSE(view.confirmTitle);
}

// For a tool edit the count shows up only when it is below the number of changes: 2 of 2 gives
// `Hide`, 1 of 2 gives `Show in 1 agent`, 0 of 2 gives `Hide in 0 agents`. The last row both hides
// and shows a tool, and the title goes by the hiding.
TEST_F(SwitchSheetTest, ConfirmTitleByPlanKind) {
  struct Case {
    const char* name;
    std::optional<ToolEdit> tools;
    std::optional<bool> filter;
    bool turnOn;
    std::size_t ticked;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"server off", std::nullopt, std::nullopt, false, 2, "Turn Off"},
      {"server on", std::nullopt, std::nullopt, true, 2, "Turn On"},
      {"filter set up", std::nullopt, true, false, 2, "Use the Filter"},
      {"filter removed", std::nullopt, false, false, 2, "Remove the Filter"},
      {"hide, all ticked", ToolEdit{{"a"}, {}}, std::nullopt, false, 2, "Hide"},
      {"show, one left out", ToolEdit{{}, {"a"}}, std::nullopt, false, 1, "Show in 1 agent"},
      {"hide, none ticked", ToolEdit{{"a"}, {"b"}}, std::nullopt, false, 0, "Hide in 0 agents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchPlan plan;
    plan.tools = c.tools;
    plan.filter = c.filter;
    plan.turnOn = c.turnOn;
    plan.changes = {sheetChange("Code", "/a"), sheetChange("Cursor", "/b")};
    EXPECT_EQ(SwitchSheet::confirmTitle(plan, c.ticked), c.title);
  }
}

TEST_F(SwitchSheetTest, WhatIsSaidOnceWrittenAndTheSwitchItFlips) {
  // Said once written: the question as done, with the agents a tool edit's ticks kept; and the
  // card's switch the keyboard goes back to, when the plan flips one.
  struct Case {
    const char* name;
    std::optional<ToolEdit> tools;
    std::optional<bool> filter;
    bool oneDeclaration;
    std::size_t unticked;
    std::string said;
    std::string switchKey;
    bool inItsCard = false; ///< the plan's server's card shows, its one agent able to switch
  };
  // The rows share one state and one fixture, so their order matters: the first row with
  // `inItsCard` turns `canSwitch` on and selects the card, and nothing undoes that. The plain
  // `everywhere off` row, which expects `everywhereSwitch`, has to stay before it.
  const std::vector<Case> cases = {
      {"one tool hidden", ToolEdit{{"search"}, {}}, std::nullopt, false, 0, "Hide search in github: done.",
       "search switch"},
      {"one tool shown, a file left out", ToolEdit{{}, {"search"}}, std::nullopt, false, 1,
       "Show search of github again: done in 1 agent.", "search switch"},
      {"two tools", ToolEdit{{"a", "b"}, {}}, std::nullopt, false, 0, "Hide 2 tools in github: done.", ""},
      {"everywhere off", std::nullopt, std::nullopt, false, 0, "Turn off github everywhere: done.",
       "everywhereSwitch"},
      // No switch of every agent below two: the one agent's, as after a Yes to an agent's ask.
      {"everywhere off, one agent", std::nullopt, std::nullopt, false, 0, "Turn off github everywhere: done.",
       "Claude Code switch", true},
      // Its used-by row's switch, as after a Yes to an agent that asked to turn it off there.
      {"one agent's declaration", std::nullopt, std::nullopt, true, 0, "Turn off github everywhere: done.",
       "Claude Code switch"},
      {"the filter", std::nullopt, true, false, 0,
       "Let torvik filter github for Claude Code and Cursor: done.", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchPlan plan = toolPlan();
    // Drops the third file, the one without an agent name. The filter row can then name exactly
    // Claude Code and Cursor, and one untick leaves 1 of 2.
    plan.changes.resize(2);
    plan.tools = c.tools;
    plan.filter = c.filter;
    if (c.inItsCard) {
      f.engine.groupList[0].sources[0].canSwitch = true;
    }
    auto& state = pending(plan);
    // `pending()` has already asked once, but without the card. The switch is asked for again now
    // that the card is selected, so that `switchKey` is worked out with it showing.
    if (c.inItsCard) {
      state.setSelectedName("github");
      state.askSwitch("github", std::nullopt, false);
    }
    // Here the ask names one source, unlike the everywhere ask that `pending()` made. The fake
    // planner answers both with the same plan.
    if (c.oneDeclaration) {
      f.engine.groupList[0].sources[0].canSwitch = true;
      // As in its card, where its used-by row stands.
      state.setSelectedName("github");
      state.askSwitch("github", f.engine.groupList[0].sources[0], false);
    }
    // Any number above zero unticks just the last file, which leaves 1 of 2 and so `done in 1
    // agent`. The row after it expects no count, so a new tool ask has to start with its files
    // ticked again.
    if (c.unticked > 0) {
      state.toggleTick(plan.changes.back().path);
    }
    const auto view = sheet();
    EXPECT_EQ(view.doneText, c.said);
    EXPECT_EQ(view.switchKey, c.switchKey);
  }
  // A plan with nothing to write says nothing.
  SwitchPlan nothing;
  nothing.server = "github";
  pending(nothing);
  EXPECT_EQ(sheet().doneText, "");
}

// Takes one tool edit through all ticked, none ticked and one ticked. With none left the sheet
// blocks the confirm and gives a reason, and `confirmSwitch` called directly on the state starts
// no write either.
TEST_F(SwitchSheetTest, TicksLeaveFilesOutOfAToolEditOnly) {
  auto& state = pending(toolPlan());
  auto view = sheet();
  EXPECT_EQ(view.title, "Hide search in github?");
  EXPECT_FALSE(view.confirmBlocked);
  // Stops on a wrong count, since the lines below index up to `changes[2]`.
  ASSERT_EQ(view.changes.size(), 3u);
  EXPECT_EQ(view.changes[0].ticked, true);
  EXPECT_EQ(view.changes[0].tickHelp, "Leave Claude Code as it is");
  EXPECT_EQ(view.changes[0].badgeLabel, "Code");
  // The third file names no agent, so its help text falls back to `this agent`.
  EXPECT_EQ(view.changes[2].tickHelp, "Leave this agent as it is");
  EXPECT_EQ(view.changes[2].agents, "");
  // A tool edit gives each skipped agent a message of its own here, where a server switch puts
  // them into `notes`.
  ASSERT_EQ(view.skipped.size(), 1u);
  EXPECT_EQ(view.skipped[0].message,
            "Can't hide single tools from its file. Use its own tool list, or turn github off there.");

  // The loop walks the snapshot taken earlier, which the toggles do not touch; its `ticked` values
  // are old until `sheet()` is called again.
  for (const auto& change : view.changes) {
    state.toggleTick(change.path);
  }
  view = sheet();
  EXPECT_TRUE(view.changes[1].dimmed);
  EXPECT_EQ(view.changes[1].ticked, false);
  EXPECT_EQ(view.changes[1].tickHelp, "Change Cursor too");
  EXPECT_EQ(view.confirmTitle, "Hide in 0 agents");
  EXPECT_FALSE(view.confirmEnabled);
  EXPECT_EQ(view.confirmBlocked, "Nothing to write: tick at least one agent above.");
  state.confirmSwitch();
  EXPECT_TRUE(f.engine.writes.empty());

  state.toggleTick("/home/u/.cursor/mcp.json");
  view = sheet();
  EXPECT_EQ(view.confirmTitle, "Hide in 1 agent");
  EXPECT_TRUE(view.confirmEnabled);
  EXPECT_FALSE(view.confirmBlocked);

  // A server switch shows no ticks and never dims, whatever paths are still unticked.
  SwitchPlan server = toolPlan();
  server.tools.reset();
  f.engine.planSwitch = [server](const std::string&, const PanelEngine::IDs&, bool) { return server; };
  state.askSwitch("github", std::nullopt, false);
  view = sheet();
  // `changes[0]` is one of the two files left unticked above, so a tick carried over from the tool
  // edit would show here.
  EXPECT_FALSE(view.changes[0].ticked);
  EXPECT_FALSE(view.changes[0].dimmed);
  EXPECT_EQ(view.confirmTitle, "Turn Off");
}

// A line starting with `-` gets the broken tone, one with `+` the healthy tone and one with a
// space the neutral tone. The short path belongs to the exact view too: it is unset until the
// change is shown.
TEST_F(SwitchSheetTest, ExactChangeShowsEveryDiffColouredByItsFirstCharacter) {
  auto& state = pending(toolPlan());
  auto view = sheet();
  EXPECT_EQ(view.toggleTitle, "Show the exact change in each file");
  EXPECT_FALSE(view.changes[0].shortPath);
  state.setSwitchShowsChange(true);
  view = sheet();
  EXPECT_EQ(view.toggleTitle, "Hide the exact change");
  EXPECT_EQ(view.toggleHelp, "The lines that change, keys hidden");
  for (const auto& change : view.changes) {
    EXPECT_TRUE(change.shortPath);
    ASSERT_EQ(change.diff.size(), 3u);
    EXPECT_EQ(change.diff[0].tone, CardTone::broken);
    EXPECT_EQ(change.diff[1].tone, CardTone::healthy);
    EXPECT_EQ(change.diff[2].tone, CardTone::neutral);
  }
  EXPECT_EQ(view.changes[1].shortPath, "~/.cursor/mcp.json");
}

// The header is shown only while the ask is found in `asks.waiting`, so the ask is put there
// before it is answered. Emptying that list later is enough to remove the header, without any call
// on the state.
TEST_F(SwitchSheetTest, AskingAgentHeaderUntilTheAskStopsWaiting) {
  AgentAsk ask;
  ask.id = "A";
  ask.server = "github";
  ask.action = AgentAsk::Action::turnOff;
  ask.reason = "it is never used";
  ask.agent = "Claude Code";
  ask.asked = f.now;
  f.asks.waiting = {ask};
  f.engine.planSwitch = [](const std::string&, const PanelEngine::IDs&, bool) {
    SwitchPlan plan;
    plan.server = "github";
    plan.changes = {sheetChange("Claude Code", "/home/u/.claude.json")};
    return plan;
  };
  auto& state = f.make();
  state.answerAsk(ask, true);
  auto view = sheet();
  // The badge carries the short label `Code`, the line below it the agent's full name, and the
  // reason is put in curly quotes.
  EXPECT_EQ(view.askBadgeLabel, "Code");
  EXPECT_EQ(view.askedLine, "Claude Code asked");
  EXPECT_EQ(view.askReason, "\u201Cit is never used\u201D");

  // The ask ends elsewhere (it expired): the header goes, the preview stays.
  f.asks.waiting.clear();
  view = sheet();
  EXPECT_FALSE(view.askBadgeLabel);
  EXPECT_EQ(view.title, "Turn off github in Claude Code?");
}

TEST_F(SwitchSheetTest, WhileWrittenNothingCanBeDismissedAndAFailureShowsItsError) {
  SwitchPlan plan = toolPlan();
  plan.tools.reset();
  auto& state = pending(plan);
  // The fake engine only records the write, so the sheet stays in its writing state until the
  // completion is called further down.
  state.confirmSwitch();
  auto view = sheet();
  EXPECT_FALSE(view.dismissActive);
  EXPECT_FALSE(view.confirmEnabled);
  EXPECT_FALSE(view.confirmBlocked) << "written, it says no reason";
  // A cancel during the write has no effect: the plan stays pending, and the later `sheet()` calls
  // depend on that.
  state.cancelSwitch();
  ASSERT_TRUE(state.pendingSwitch());

  // The file changed since the preview: not written, planned again, and said so.
  ASSERT_EQ(f.engine.writes.size(), 1u);
  // The completion takes the paths written and an optional error. No path was written here, and
  // the message names the agent, Cursor, in place of the path the error carries.
  f.engine.writes[0].second({{}, SwitchWriter::WriteError::fileChanged("/home/u/.cursor/mcp.json")});
  view = sheet();
  EXPECT_EQ(view.error,
            "Cursor's file changed while this was open, so it was not written. Look again and confirm.");
  EXPECT_TRUE(view.dismissActive);
  EXPECT_TRUE(view.confirmEnabled);
  EXPECT_EQ(view.dismissTitle, "Cancel");
  EXPECT_EQ(view.backupLine, "A backup of each file is saved first.");
  // One plan comes from the ask, the second from the failed write.
  EXPECT_EQ(f.engine.planned.size(), 2u); // planned afresh
}

// `perform` returns whether the command did anything, judged by the view it is given. The view is
// computed afresh for each call, because an older one could still offer what the state no longer
// allows.
TEST_F(SwitchSheetTest, ClicksActOnlyWhereThePreviewOffersThem) {
  // A server switch has no ticks; a tick click on it changes nothing.
  SwitchPlan plan = toolPlan();
  plan.tools.reset();
  auto& state = pending(plan);
  EXPECT_FALSE(SwitchSheet::perform(state, sheet(), SwitchSheet::Command::tick, "/home/u/.claude.json"));
  EXPECT_TRUE(state.untickedPaths().empty());
  EXPECT_TRUE(SwitchSheet::perform(state, sheet(), SwitchSheet::Command::toggleExactChange, ""));
  EXPECT_TRUE(state.switchShowsChange());

  // A tool edit ticks its own files only; with every file unticked its confirm does nothing.
  pending(toolPlan());
  EXPECT_FALSE(
      SwitchSheet::perform(state, sheet(), SwitchSheet::Command::tick, "/home/u/not-in-the-plan.json"));
  for (const auto& change : toolPlan().changes) {
    EXPECT_TRUE(SwitchSheet::perform(state, sheet(), SwitchSheet::Command::tick, change.path));
  }
  EXPECT_EQ(state.untickedPaths().size(), 3u);
  EXPECT_FALSE(SwitchSheet::perform(state, sheet(), SwitchSheet::Command::confirm, ""));
  EXPECT_TRUE(f.engine.writes.empty());
  // A tick is a toggle, so this second click brings the file back and leaves 1 of 3 for the write.
  EXPECT_TRUE(SwitchSheet::perform(state, sheet(), SwitchSheet::Command::tick, "/home/u/.cursor/mcp.json"));
  EXPECT_TRUE(SwitchSheet::perform(state, sheet(), SwitchSheet::Command::confirm, ""));
  ASSERT_EQ(f.engine.writes.size(), 1u);
  EXPECT_EQ(f.engine.writes[0].first.changes.size(), 1u) << "only the ticked file is written";

  // While it is written, neither a second confirm nor the dismiss button does anything.
  EXPECT_FALSE(SwitchSheet::perform(state, sheet(), SwitchSheet::Command::confirm, ""));
  EXPECT_FALSE(SwitchSheet::perform(state, sheet(), SwitchSheet::Command::dismiss, ""));
  EXPECT_TRUE(state.pendingSwitch());
  f.engine.writes[0].second({{"/home/u/.cursor/mcp.json"}, std::nullopt});
  EXPECT_FALSE(state.pendingSwitch()) << "written: the preview ends";
}

} // namespace
} // namespace torvik::switch_sheet_test
