#include "card/DetailCard.h"

#include "model/AppPreferences.h"
#include "model/UsageDay.h"
#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::detail_card_test {
namespace {

using test::GroupBuilder;

/// A panel state over the fakes and the card drawn from it.
class DetailCardTest : public ::testing::Test {
protected:
  DetailCardTest() : zone(icu::TimeZone::createTimeZone("UTC")) {}

  PanelState& make() {
    auto& state = f.make();
    state.setUsage(&usage);
    return state;
  }
  CardView card(const ServerGroup& group, CardFolds folds = {}) {
    f.engine.groupList = {group};
    if (!f.state) {
      make();
    }
    return DetailCard::view(*f.state, group, folds, {f.now, "/home/u", *zone});
  }
  AgentAsk ask(const std::string& id, std::chrono::seconds age) const {
    AgentAsk one;
    one.id = id;
    one.server = "GitHub";
    one.action = AgentAsk::Action::hideTool;
    one.tool = "search";
    one.reason = "it floods my context";
    one.agent = "Claude Code";
    one.asked = f.now - age;
    return one;
  }

  test::PanelFixture f;
  test::FakeUsage usage;
  std::unique_ptr<icu::TimeZone> zone;
};

TEST_F(DetailCardTest, HeaderAndProblemBoxesFollowTheHealthState) {
  struct Case {
    const char* name;
    ServerGroup group;
    HealthState mark;
    std::string word;
    CardTone tone;
    bool why;
    bool differs;
    bool marked;
  };
  const std::vector<Case> cases = {
      {"broken and set up differently",
       GroupBuilder("github", HealthState::broken)
           .source("Code", HealthState::broken, "Exited with code 1")
           .source("Cursor", HealthState::healthy)
           .differ("Cursor"),
       HealthState::broken, "Broken", CardTone::broken, true, true, false},
      {"slow",
       GroupBuilder("github", HealthState::degraded).source("Code", HealthState::degraded, "Timed out"),
       HealthState::degraded, "Slow", CardTone::degraded, true, false, false},
      {"healthy with differences marked as intended",
       GroupBuilder("github", HealthState::healthy)
           .source("Code", HealthState::healthy)
           .acknowledged("Cursor"),
       HealthState::healthy, "Healthy", CardTone::healthy, false, false, true},
      {"healthy but set up differently",
       GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy).differ("Code"),
       HealthState::healthy, "Set up differently", CardTone::degraded, false, true, false},
      {"a missing variable looks like waiting for an app",
       GroupBuilder("github", HealthState::degraded)
           .source("Code", HealthState::degraded, "Uses ${TOKEN}, unset"),
       HealthState::needsApp, "Not checked", CardTone::degraded, true, false, false},
      {"turned off", GroupBuilder("github", HealthState::off).source("Code", HealthState::off),
       HealthState::off, "Turned off", CardTone::neutral, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CardView view = card(c.group);
    EXPECT_EQ(view.mode, CardView::Mode::details);
    EXPECT_EQ(view.header.name, "github");
    EXPECT_EQ(view.header.markState, c.mark);
    EXPECT_EQ(view.header.word, c.word);
    EXPECT_EQ(view.header.wordTone, c.tone);
    EXPECT_EQ(view.why.has_value(), c.why);
    EXPECT_EQ(view.differs.has_value(), c.differs);
    EXPECT_EQ(view.markedHelp.has_value(), c.marked);
    if (view.why) {
      EXPECT_EQ(view.why->tone, c.tone);
    }
  }
}

TEST_F(DetailCardTest, WhyBoxNamesTheReasonsTheNextStepAndTheFailingFile) {
  const CardView broken = card(
      GroupBuilder("github", HealthState::broken).source("Code", HealthState::broken, "Exited with code 1"));
  ASSERT_TRUE(broken.why);
  EXPECT_EQ(broken.why->title, "Why it is broken");
  EXPECT_EQ(broken.why->lines, (std::vector<std::string>{"Claude Code: Exited with code 1"}));
  EXPECT_TRUE(broken.why->nextStep.value_or("").starts_with("Next step: "));
  EXPECT_EQ(broken.why->revealPath, "/home/u/.Code.json");
  EXPECT_EQ(broken.why->revealTitle, "Show ~/.Code.json in File Manager");
  EXPECT_TRUE(broken.why->copyButtons);

  // What an agent fills in by itself offers no copying.
  const CardView variable = card(
      GroupBuilder("github", HealthState::degraded).source("Code", HealthState::degraded, "Uses ${TOKEN}"));
  ASSERT_TRUE(variable.why);
  EXPECT_EQ(variable.why->title, "Why it is not checked");
  EXPECT_FALSE(variable.why->copyButtons);
}

TEST_F(DetailCardTest, QuietNoteByState) {
  struct Case {
    const char* name;
    ServerGroup group;
    std::optional<std::string> note;
  };
  ServerGroup awaitingPause =
      GroupBuilder("github", HealthState::paused).source("Code", HealthState::paused).awaitingFile();
  ServerGroup lostInASession =
      GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy);
  lostInASession.sessionDrops = {{"/home/u/work/app", f.now - std::chrono::minutes(5)}};
  const std::vector<Case> cases = {
      {"before the first check",
       GroupBuilder("github", HealthState::unknown).source("Code", HealthState::unknown),
       "Waiting for the first check."},
      {"healthy", GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy),
       std::nullopt},
      {"paused by the user", GroupBuilder("github", HealthState::paused).source("Code", HealthState::paused),
       "Paused. torvik won't launch this server until you resume it (right-click the row)."},
      {"paused until its file is allowed", awaitingPause,
       CardText::awaitingFileNote(awaitingPause, "/home/u")},
      {"its app has no name",
       GroupBuilder("github", HealthState::needsApp).source("Code", HealthState::needsApp),
       "Needs its app open. It belongs to its app, which is closed, so it can't answer now. torvik checks it "
       "again once its app is running."},
      {"its app has a name",
       GroupBuilder("github", HealthState::needsApp).source("Code", HealthState::needsApp).needsApp("Figma"),
       "Needs Figma open. It belongs to Figma, which is closed, so it can't answer now. torvik checks it "
       "again "
       "once Figma is running."},
      {"built into an app",
       GroupBuilder("github", HealthState::selfManaged).source("Claude", HealthState::selfManaged),
       "Built into Claude. It runs inside that app, so torvik doesn't check it."},
      {"off everywhere", GroupBuilder("github", HealthState::off).source("Code", HealthState::off),
       "Turned off in every agent that has it, so nothing starts it and torvik doesn't check it."},
      {"healthy but lost in an open session", lostInASession,
       "Claude Code lost it in the open session in app 5 min ago. torvik's own check reaches it, so run "
       "/mcp in that session to reconnect."},
      {"runs in an agent's cloud",
       GroupBuilder("github", HealthState::selfManaged).source("Grok Bot", HealthState::selfManaged),
       "Runs in xAI's cloud for Grok Bot, not on this computer, so torvik lists it and doesn't check it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(card(c.group).quietNote, c.note);
  }
  EXPECT_TRUE(cases[3].note.has_value());
}

TEST_F(DetailCardTest, OnlyAnswerableAsksAreListedAndOnlyTheyCanBeAnswered) {
  using namespace std::chrono_literals;
  const ServerGroup github =
      GroupBuilder("github", HealthState::healthy).source("Cursor", HealthState::healthy).tools({"search"});
  f.asks.waiting = {ask("OLD", 24h + 1s), ask("A", 5min), ask("B", 1min)};
  CardView view = card(github);
  ASSERT_EQ(view.asks.size(), 2u);
  EXPECT_EQ(view.asks[0].id, "A");
  EXPECT_EQ(view.asks[0].title, "Claude Code asks to hide search");
  EXPECT_EQ(view.asks[0].reason, "\u201Cit floods my context\u201D");
  EXPECT_EQ(view.asks[0].when, "Asked 5 min ago \u00B7 ends in 23 h if you don't answer");
  EXPECT_EQ(view.asks[0].badgeLabel, "Code");

  // Yes to the expired one plans nothing, even when a view still sends it.
  EXPECT_FALSE(DetailCard::perform(*f.state, github, view, DetailCard::Command::answerYes, "OLD"));
  EXPECT_FALSE(f.state->pendingSwitch());
  EXPECT_TRUE(DetailCard::perform(*f.state, github, view, DetailCard::Command::answerYes, "A"));
  EXPECT_TRUE(f.state->pendingSwitch());
  EXPECT_EQ(f.state->pendingAskID(), "A");

  // Without switches there are no ask rows at all.
  f.state->cancelSwitch();
  f.engine.switches = false;
  EXPECT_TRUE(card(github).asks.empty());
}

// An answered ask leaves the keyboard on the card's switch of what it asked about.
TEST_F(DetailCardTest, AnAskRowNamesTheSwitchOfWhatItAsksAbout) {
  using namespace std::chrono_literals;
  ServerGroup twoAgents = GroupBuilder("github", HealthState::healthy)
                              .source("Code", HealthState::healthy)
                              .source("Cursor", HealthState::healthy)
                              .tools({"search"});
  twoAgents.sources[0].canSwitch = true;
  twoAgents.sources[1].canSwitch = true;
  ServerGroup oneSwitchable = twoAgents;
  oneSwitchable.sources[0].canSwitch = false;
  ServerGroup noneSwitchable = oneSwitchable;
  noneSwitchable.sources[1].canSwitch = false;
  AgentAsk turnOff = ask("OFF", 1min);
  turnOff.action = AgentAsk::Action::turnOff;
  turnOff.tool.reset();
  struct Case {
    const char* name;
    const ServerGroup& group;
    AgentAsk ask;
    std::string switchKey;
  };
  const std::vector<Case> cases = {
      {"a tool's ask", twoAgents, ask("TOOL", 1min), "search switch"},
      {"turning off, with a switch of every agent", twoAgents, turnOff, "everywhereSwitch"},
      {"turning off, with one agent that can switch", oneSwitchable, turnOff, "Cursor switch"},
      {"turning off, with no agent that can switch", noneSwitchable, turnOff, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.asks.waiting = {c.ask};
    const CardView view = card(c.group);
    ASSERT_EQ(view.asks.size(), 1u);
    EXPECT_EQ(view.asks[0].switchKey, c.switchKey);
  }
}

TEST_F(DetailCardTest, UsedByRowsFoldSwitchAndNote) {
  ServerGroup group = GroupBuilder("github", HealthState::broken)
                          .source("Code", HealthState::healthy)
                          .source("Cursor", HealthState::broken, "Exited with code 1")
                          .source("Windsurf", HealthState::off)
                          .source("Codex", HealthState::healthy)
                          .source("Goose", HealthState::healthy)
                          .differ("Codex");
  for (auto& source : group.sources) {
    source.canSwitch = source.agent != "Goose";
  }
  f.engine.groupList = {group};
  auto& state = make();
  state.askSwitch("github", std::nullopt, false); // nothing to do with the rows
  state.cancelSwitch();

  CardView view = card(group);
  EXPECT_EQ(view.usedBy.title, "Used by \u00B7 5 agents");
  EXPECT_EQ(view.usedBy.everywhereLabel, "All 4");
  ASSERT_TRUE(view.usedBy.everywhere);
  EXPECT_TRUE(view.usedBy.everywhere->isOn);
  EXPECT_EQ(view.usedBy.everywhere->help, "Turn off in all 4");
  // Differing first, then failing, then the rest in order; four shown.
  ASSERT_EQ(view.usedBy.rows.size(), 4u);
  EXPECT_EQ(view.usedBy.rows[0].name, "Codex / ChatGPT desktop");
  EXPECT_TRUE(view.usedBy.rows[0].differs);
  EXPECT_EQ(view.usedBy.rows[1].name, "Cursor");
  EXPECT_EQ(view.usedBy.folded, 1);
  EXPECT_EQ(view.usedBy.moreTitle, "+1 more");
  EXPECT_EQ(view.usedBy.moreHelp, "Goose");
  EXPECT_EQ(view.usedBy.moreSpoken, "Show 1 more agents");

  const auto& code = view.usedBy.rows[2];
  EXPECT_EQ(code.statusLine, "~/.Code.json");
  EXPECT_TRUE(code.statusIsPath);
  EXPECT_EQ(code.pathHelp, "/home/u/.Code.json\nRight-click for options");
  ASSERT_TRUE(code.flip);
  EXPECT_EQ(code.flip->help, "Turn off in Claude Code");
  EXPECT_EQ(code.flip->spoken, "Claude Code switch");

  const auto& windsurf = view.usedBy.rows[3];
  EXPECT_EQ(windsurf.statusLine, "Turned off");
  EXPECT_FALSE(windsurf.statusIsPath);
  ASSERT_TRUE(windsurf.flip);
  EXPECT_FALSE(windsurf.flip->isOn);
  EXPECT_EQ(windsurf.flip->help, "Turn on in Windsurf");
  // Flipping plans turning on that declaration alone.
  EXPECT_TRUE(DetailCard::perform(state, group, view, DetailCard::Command::flipSource, windsurf.configID));
  EXPECT_EQ(state.pendingSwitchIDs(), (std::set<std::string>{windsurf.configID}));
  EXPECT_TRUE(f.engine.planned.back().turnOn);

  view = card(group, {.allSources = true});
  EXPECT_EQ(view.usedBy.rows.size(), 5u);
  EXPECT_EQ(view.usedBy.folded, 0);
  EXPECT_FALSE(view.usedBy.rows[4].flip); // Goose cannot be switched

  f.engine.switches = false;
  view = card(group);
  EXPECT_FALSE(view.usedBy.everywhere);
  for (const auto& row : view.usedBy.rows) {
    EXPECT_FALSE(row.flip);
  }
}

TEST_F(DetailCardTest, AWrittenSwitchLeavesItsNoteInTheRowsItWrote) {
  ServerGroup group = GroupBuilder("github", HealthState::healthy)
                          .source("Cursor", HealthState::healthy)
                          .source("Windsurf", HealthState::healthy);
  for (auto& source : group.sources) {
    source.canSwitch = true;
  }
  f.engine.groupList = {group};
  f.engine.planSwitch = [](const std::string& name, const PanelEngine::IDs&, bool on) {
    SwitchPlan plan = test::FakePanelEngine::plan(name, on, std::nullopt, std::nullopt);
    plan.changes[0].path = "/home/u/.Cursor.json";
    plan.changes[0].agents = {"Cursor"};
    plan.changes[0].when = "Cursor notices at once.";
    return plan;
  };
  f.engine.write = [](const SwitchPlan& plan) { return SwitchWriter::Outcome{{plan.changes[0].path}, {}}; };
  auto& state = make();
  CardView view = card(group);
  const auto cursorRow = [](const CardView& shown) {
    for (const auto& row : shown.usedBy.rows) {
      if (row.name == "Cursor") {
        return row;
      }
    }
    ADD_FAILURE() << "no Cursor row";
    return CardUsedByRowView{};
  };
  ASSERT_TRUE(
      DetailCard::perform(state, group, view, DetailCard::Command::flipSource, cursorRow(view).configID));
  state.confirmSwitch();
  ASSERT_FALSE(state.pendingSwitch());

  view = card(group);
  EXPECT_EQ(cursorRow(view).statusLine, "Cursor notices at once.");
  EXPECT_FALSE(cursorRow(view).statusIsPath);
  EXPECT_EQ(cursorRow(view).path, "/home/u/.Cursor.json") << "its file menu stays";
  for (const auto& row : view.usedBy.rows) {
    if (row.name == "Windsurf") {
      EXPECT_EQ(row.statusLine, "~/.Windsurf.json") << "a file not written keeps its path";
    }
  }
}

TEST_F(DetailCardTest, UsedByToolNotes) {
  struct Case {
    const char* name;
    std::map<std::string, std::set<std::string>> hidden;
    GroupSource::FilterState filter;
    std::optional<std::string> note;
  };
  const std::string code = "id:Code:github";
  const std::string cursor = "id:Cursor:github";
  const std::vector<Case> cases = {
      {"one hidden", {{code, {"a"}}}, GroupSource::FilterState::none, "1 tool hidden"},
      {"none hidden", {{code, {}}}, GroupSource::FilterState::none, std::nullopt},
      {"another agent hides some",
       {{cursor, {"a", "b"}}},
       GroupSource::FilterState::none,
       "Sees all 12 tools: can't hide single tools"},
      {"filter on, nothing hidden", {}, GroupSource::FilterState::on, "Through torvik's filter"},
      {"filter on, three hidden",
       {{code, {"a", "b", "c"}}},
       GroupSource::FilterState::on,
       "3 tools hidden through torvik's filter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::PanelFixture fixture;
    ServerGroup group = GroupBuilder("github", HealthState::healthy)
                            .source("Code", HealthState::healthy)
                            .source("Cursor", HealthState::healthy)
                            .tools({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"});
    group.sources[0].filter = c.filter;
    fixture.engine.groupList = {group};
    fixture.engine.hiddenByGroup["github"] = c.hidden;
    auto& state = fixture.make();
    state.loadHiddenTools("github");
    const CardView view = DetailCard::view(state, group, {}, {fixture.now, "/home/u", *zone});
    EXPECT_EQ(view.usedBy.rows[0].toolNote, c.note);
  }
}

TEST_F(DetailCardTest, ToolsBeforeAndWithoutAnswers) {
  EXPECT_EQ(
      card(GroupBuilder("github", HealthState::unknown).source("Code", HealthState::unknown)).tools.emptyLine,
      "Tools show up after the first check.");
  const CardView none =
      card(GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy));
  EXPECT_EQ(none.tools.title, "Tools \u00B7 0");
  EXPECT_EQ(none.tools.emptyLine, "No tools reported.");
}

TEST_F(DetailCardTest, ToolListFoldsAfterFiveAndSwitchesPlanHidingEverywhere) {
  ServerGroup group = GroupBuilder("github", HealthState::healthy)
                          .source("Code", HealthState::healthy)
                          .source("Cursor", HealthState::healthy)
                          .source("Codex", HealthState::healthy)
                          .tools({"a", "b", "c", "d", "e", "f", "g"});
  group.tools[0].description = "Reads a file.\nUses the token ghp_abcdefghijklmnopqrstuvwxyz0123456789";
  f.engine.groupList = {group};
  f.engine.hiddenByGroup["github"] = {
      {"id:Code:github", {"b", "g"}}, {"id:Cursor:github", {"b", "g"}}, {"id:Codex:github", {"g"}}};
  auto& state = make();
  state.loadHiddenTools("github");

  CardView view = card(group);
  EXPECT_EQ(view.tools.title, "Tools \u00B7 6/7 on");
  ASSERT_EQ(view.tools.used.size(), 5u);
  EXPECT_EQ(view.tools.moreTitle, "+1 more");
  EXPECT_EQ(view.tools.moreHelp, "Show 1 more tool");
  EXPECT_EQ(view.tools.used[0].secondLine, "Reads a file.");
  EXPECT_EQ(view.tools.used[0].help.find("ghp_"), std::string::npos);
  EXPECT_EQ(view.tools.used[1].secondLine, "Hidden in Claude Code and Cursor");
  ASSERT_TRUE(view.tools.used[1].flip);
  EXPECT_TRUE(view.tools.used[1].flip->isOn);
  EXPECT_EQ(view.tools.used[1].flip->help, "Hide b from your agents");
  ASSERT_TRUE(view.tools.hidden);
  EXPECT_EQ(view.tools.hidden->title, "Hidden \u00B7 1");
  EXPECT_EQ(view.tools.hidden->buttonTitle, "Show all 1");
  EXPECT_TRUE(view.tools.hidden->rows.empty()); // folded

  // A tool hidden in some agents only is hidden everywhere.
  EXPECT_TRUE(DetailCard::perform(state, group, view, DetailCard::Command::flipTool, "b"));
  ASSERT_TRUE(state.pendingSwitch());
  EXPECT_EQ(state.pendingSwitch()->tools, (ToolEdit{{"b"}, {}}));
  state.cancelSwitch();

  view = card(group, {.allTools = true, .hiddenTools = true});
  // Open, the row shows the rest below itself.
  EXPECT_EQ(view.tools.used.size(), 5u);
  ASSERT_EQ(view.tools.more.size(), 1u);
  EXPECT_EQ(view.tools.more[0].name, "f");
  EXPECT_EQ(view.tools.moreTitle, "Show less");
  EXPECT_EQ(view.tools.moreHelp, "Show only the first 5");
  EXPECT_TRUE(DetailCard::perform(state, group, view, DetailCard::Command::flipTool, "f"));
  EXPECT_EQ(state.pendingSwitch()->tools, (ToolEdit{{"f"}, {}}));
  state.cancelSwitch();
  ASSERT_EQ(view.tools.hidden->rows.size(), 1u);
  EXPECT_TRUE(view.tools.hidden->rows[0].dimmed);
  EXPECT_EQ(view.tools.hidden->rows[0].flip->help, "Show g to your agents again");
  EXPECT_TRUE(DetailCard::perform(state, group, view, DetailCard::Command::showHidden));
  EXPECT_EQ(state.pendingSwitch()->tools, (ToolEdit{{}, {"g"}}));

  // Nothing read yet, a server that is off, or switches off: no switch anywhere.
  state.cancelSwitch();
  f.engine.switches = false;
  view = card(group);
  EXPECT_FALSE(view.tools.used[0].flip);
  EXPECT_FALSE(view.tools.hidden->buttonTitle);
  EXPECT_FALSE(DetailCard::perform(state, group, view, DetailCard::Command::flipTool, "a"));
}

TEST_F(DetailCardTest, CallCountsAndTheUnusedFold) {
  using namespace std::chrono_literals;
  f.defaults->set(AppPreferences::Keys::kUsageWindow, int64_t{7});
  const int64_t today = UsageDay::dayIndex(f.now, *zone);
  usage.tools = std::map<std::string, ToolUsage>{{"k999", {999, today}},
                                                 {"k1000", {1000, today - 1}},
                                                 {"k999999", {999'999, today}},
                                                 {"m1000000", {1'000'000, today}},
                                                 {"stale", {0, today - 10}}};
  ServerGroup group = GroupBuilder("github", HealthState::healthy)
                          .source("Code", HealthState::healthy)
                          .tools({"k999", "k1000", "k999999", "m1000000", "stale", "never"});
  f.engine.hiddenByGroup["github"] = {{"id:Code:github", {}}};
  auto& state = make();
  state.loadHiddenTools("github");
  const CardView view = card(group, {.unusedTools = true});
  EXPECT_EQ(view.tools.title, "Tools \u00B7 6 \u00B7 calls in 7 days");
  std::vector<std::string> counts;
  for (const auto& row : view.tools.used) {
    counts.push_back(row.name + "=" + row.count.value_or("-"));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"m1000000=1M", "k999999=1000k", "k1000=1k", "k999=999"}));
  EXPECT_EQ(view.tools.used[2].lastUsed, "yesterday");
  EXPECT_EQ(view.tools.used[2].countHelp, "Calls in the Usage window; last used yesterday");

  ASSERT_TRUE(view.tools.unused);
  EXPECT_EQ(view.tools.unused->title, "Not used in 7 days \u00B7 2");
  EXPECT_EQ(view.tools.unused->buttonTitle, "Hide all 2");
  ASSERT_EQ(view.tools.unused->rows.size(), 2u);
  EXPECT_EQ(view.tools.unused->rows[0].count, "0");
  EXPECT_FALSE(view.tools.unused->rows[0].countActive);
  EXPECT_EQ(view.tools.unused->rows[1].count, "never");
  EXPECT_EQ(view.tools.unused->rows[1].countHelp, "No call on record");
  EXPECT_TRUE(DetailCard::perform(state, group, view, DetailCard::Command::hideUnused));
  EXPECT_EQ(state.pendingSwitch()->tools, (ToolEdit{{"stale", "never"}, {}}));
}

TEST_F(DetailCardTest, ASwitchInAnOpenFoldPlansItsToolAlone) {
  f.defaults->set(AppPreferences::Keys::kUsageWindow, int64_t{30});
  usage.tools = std::map<std::string, ToolUsage>{{"called", {3, UsageDay::dayIndex(f.now, *zone)}}};
  const ServerGroup group = GroupBuilder("github", HealthState::healthy)
                                .source("Code", HealthState::healthy)
                                .source("Cursor", HealthState::healthy)
                                .tools({"called", "stale", "unused", "gone", "other"});
  f.engine.groupList = {group};
  f.engine.hiddenByGroup["github"] = {{"id:Code:github", {"gone", "other"}},
                                      {"id:Cursor:github", {"gone", "other"}}};
  auto& state = make();
  state.loadHiddenTools("github");

  struct Case {
    const char* name;
    std::string tool;
    ToolEdit planned;
  };
  const std::vector<Case> cases = {
      {"an unused tool is hidden alone", "stale", ToolEdit{{"stale"}, {}}},
      {"a hidden tool is shown again alone", "gone", ToolEdit{{}, {"gone"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drawn and flipped from a view of its own, as the card's presenter keeps one per drawing.
    const CardView view = card(group, {.unusedTools = true, .hiddenTools = true});
    ASSERT_TRUE(view.tools.unused && view.tools.hidden);
    ASSERT_EQ(view.tools.unused->rows.size(), 2u);
    ASSERT_EQ(view.tools.hidden->rows.size(), 2u);
    EXPECT_TRUE(DetailCard::perform(state, group, view, DetailCard::Command::flipTool, c.tool));
    ASSERT_TRUE(state.pendingSwitch());
    EXPECT_EQ(state.pendingSwitch()->tools, c.planned);
    state.cancelSwitch();
  }

  // A folded fold draws no rows: its tools cannot be flipped from it.
  const CardView folded = card(group);
  EXPECT_FALSE(DetailCard::perform(state, group, folded, DetailCard::Command::flipTool, "stale"));
  EXPECT_FALSE(DetailCard::perform(state, group, folded, DetailCard::Command::flipTool, "gone"));
  EXPECT_FALSE(state.pendingSwitch());
}

TEST_F(DetailCardTest, ActionsRowByState) {
  using Kind = CardActionView::Kind;
  struct Case {
    const char* name;
    ServerGroup group;
    std::vector<Kind> kinds;
  };
  const std::vector<Case> cases = {
      {"healthy",
       GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy),
       {Kind::checkAgain, Kind::pin, Kind::hide}},
      {"paused by the user",
       GroupBuilder("github", HealthState::paused).source("Code", HealthState::paused),
       {Kind::resume, Kind::pin, Kind::hide}},
      {"paused until its file is allowed",
       GroupBuilder("github", HealthState::paused).source("Code", HealthState::paused).awaitingFile(),
       {Kind::allowFile, Kind::pin, Kind::hide}},
      {"off",
       GroupBuilder("github", HealthState::off).source("Code", HealthState::off),
       {Kind::pin, Kind::hide}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Kind> kinds;
    for (const auto& action : card(c.group).actions) {
      kinds.push_back(action.kind);
    }
    EXPECT_EQ(kinds, c.kinds);
  }

  const ServerGroup github =
      GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy);
  CardView view = card(github);
  EXPECT_EQ(view.actions[1].title, "Pin");
  EXPECT_TRUE(DetailCard::perform(*f.state, github, view, DetailCard::Command::action,
                                  std::to_string(static_cast<int>(Kind::pin))));
  view = card(github);
  EXPECT_EQ(view.actions[1].title, "Unpin");
  EXPECT_EQ(view.actions[1].symbol, "pin.slash");

  // While a check runs the button spins and cannot start another.
  EXPECT_TRUE(DetailCard::perform(*f.state, github, view, DetailCard::Command::action,
                                  std::to_string(static_cast<int>(Kind::checkAgain))));
  view = card(github);
  EXPECT_TRUE(view.actions[0].spinning);
  EXPECT_FALSE(view.actions[0].enabled);
  EXPECT_TRUE(view.header.checking);
  EXPECT_FALSE(DetailCard::perform(*f.state, github, view, DetailCard::Command::action,
                                   std::to_string(static_cast<int>(Kind::checkAgain))));
  EXPECT_EQ(f.engine.refreshRequests.size(), 1u);
}

TEST_F(DetailCardTest, TheActionsRowsButtonsDoWhatTheySay) {
  using Kind = CardActionView::Kind;
  struct Case {
    const char* name;
    ServerGroup group;
    Kind kind;
    std::function<void(test::PanelFixture&, PanelState&)> check;
  };
  const Case cases[] = {
      {"allowing the held file checks the server",
       GroupBuilder("github", HealthState::paused).source("Code", HealthState::paused).awaitingFile(),
       Kind::allowFile,
       [](test::PanelFixture& fixture, PanelState& state) {
         EXPECT_TRUE(fixture.engine.allowable.empty()) << "allowed";
         EXPECT_EQ(fixture.engine.refreshRequests, std::vector<std::string>{"github"});
         EXPECT_TRUE(state.checkingNames().contains("github"));
       }},
      {"resume", GroupBuilder("github", HealthState::paused).source("Code", HealthState::paused),
       Kind::resume,
       [](test::PanelFixture& fixture, PanelState&) {
         EXPECT_EQ(fixture.engine.pauses, (std::vector<std::pair<bool, std::string>>{{false, "github"}}));
       }},
      {"hide offers an undo",
       GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy), Kind::hide,
       [](test::PanelFixture& fixture, PanelState& state) {
         EXPECT_TRUE(fixture.engine.hidden.contains("github"));
         EXPECT_EQ(state.undoHideName(), "github");
         EXPECT_FALSE(state.isCardOpen()) << "the hidden server's card closes";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::PanelFixture fixture;
    fixture.engine.groupList = {c.group};
    fixture.engine.allowable = {"github"};
    auto& state = fixture.make();
    state.panelOpened();
    state.setTab(PanelTab::servers);
    state.rowClicked("github");
    const CardView view = DetailCard::view(state, c.group, {}, {fixture.now, "/home/u", *zone});
    const auto action = std::find_if(view.actions.begin(), view.actions.end(),
                                     [&c](const CardActionView& one) { return one.kind == c.kind; });
    ASSERT_NE(action, view.actions.end());
    EXPECT_TRUE(DetailCard::perform(state, c.group, view, DetailCard::Command::action,
                                    std::to_string(static_cast<int>(c.kind))));
    c.check(fixture, state);
  }

  // A button the card does not show does nothing.
  const ServerGroup healthy =
      GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy);
  const CardView view = card(healthy);
  EXPECT_FALSE(DetailCard::perform(*f.state, healthy, view, DetailCard::Command::action,
                                   std::to_string(static_cast<int>(Kind::resume))));
  EXPECT_TRUE(f.engine.pauses.empty());
}

TEST_F(DetailCardTest, TheFilterNoticesPlanSettingTheFilterUpAndRemovingIt) {
  using Filter = GroupSource::FilterState;
  struct Case {
    const char* name;
    Filter filter;
    bool switches;
    bool setUpShown;
    bool removeShown;
  };
  const Case cases[] = {
      {"an agent that can't hide single tools", Filter::available, true, true, false},
      {"an agent whose tools go through the filter", Filter::on, true, false, true},
      {"switches off", Filter::available, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::PanelFixture fixture;
    ServerGroup group =
        GroupBuilder("github", HealthState::healthy).source("Cursor", HealthState::healthy).tools({"search"});
    group.sources[0].filter = c.filter;
    fixture.engine.groupList = {group};
    fixture.engine.switches = c.switches;
    auto& state = fixture.make();
    const CardView view = DetailCard::view(state, group, {}, {fixture.now, "/home/u", *zone});
    EXPECT_EQ(view.tools.setUpNotice.has_value(), c.setUpShown);
    EXPECT_EQ(view.tools.removeNotice.has_value(), c.removeShown);

    // Only the notice the card shows plans anything.
    EXPECT_EQ(DetailCard::perform(state, group, view, DetailCard::Command::setUpFilter), c.setUpShown);
    EXPECT_EQ(state.pendingSwitch().has_value(), c.setUpShown);
    if (c.setUpShown) {
      EXPECT_EQ(state.pendingSwitch()->filter, true);
      state.cancelSwitch();
    }
    EXPECT_EQ(DetailCard::perform(state, group, view, DetailCard::Command::removeFilter), c.removeShown);
    EXPECT_EQ(state.pendingSwitch().has_value(), c.removeShown);
    if (c.removeShown) {
      EXPECT_EQ(state.pendingSwitch()->filter, false);
    }
  }
}

TEST_F(DetailCardTest, ComparisonListsEverySetupWithValuesHidden) {
  ServerGroup group = GroupBuilder("github", HealthState::healthy)
                          .source("Code", HealthState::healthy)
                          .source("Cursor", HealthState::healthy)
                          .source("Windsurf", HealthState::healthy)
                          .differ("Windsurf");
  group.sources[0].target = "/home/u/bin/gh --config /home/u/.gh";
  group.sources[0].envKeys = {"API_KEY", "DEBUG"};
  group.sources[0].headerKeys = {"Authorization"};
  group.sources[1].target = "";
  group.sources[2].transport = TransportKind::http;
  group.sources[2].target = "https://api.example.com/mcp";
  make().setComparing(true);
  const CardView view = card(group);
  EXPECT_EQ(view.mode, CardView::Mode::compare);
  ASSERT_EQ(view.compare.size(), 3u);
  EXPECT_EQ(view.compare[0].name, "Windsurf");
  EXPECT_TRUE(view.compare[0].differs);
  EXPECT_EQ(view.compare[0].transport, "http");
  EXPECT_EQ(view.compare[1].target, "~/bin/gh --config ~/.gh");
  EXPECT_EQ(view.compare[1].names,
            "API_KEY=\u2022\u2022\u2022\u2022\nDEBUG=\u2022\u2022\u2022\u2022\nAuthorization: "
            "\u2022\u2022\u2022\u2022");
  EXPECT_EQ(view.compare[2].target, "(nothing set)");
  EXPECT_FALSE(view.compare[2].names);
}

TEST_F(DetailCardTest, CopyErrorsCopiesTheMaskedReportInAFence) {
  const std::string token = "ghp_abcdefghijklmnopqrstuvwxyz0123456789";
  ServerGroup group = GroupBuilder("github", HealthState::broken)
                          .source("Code", HealthState::broken, "HTTP 401 for Authorization: Bearer " + token);
  group.issues[0].command = "npx server-github --token " + token;
  const CardView view = card(group);
  ASSERT_TRUE(view.why && view.why->copyButtons);
  EXPECT_TRUE(DetailCard::perform(*f.state, group, view, DetailCard::Command::copyErrors));
  ASSERT_EQ(f.clipboard.texts.size(), 1u);
  const std::string& copied = f.clipboard.texts[0];
  EXPECT_EQ(copied.find(token), std::string::npos);
  EXPECT_NE(copied.find("\u2022\u2022\u2022\u2022"), std::string::npos);
  EXPECT_NE(copied.find("```"), std::string::npos);
  EXPECT_NE(copied.find("MCP server: github"), std::string::npos);
}

} // namespace
} // namespace torvik::detail_card_test
