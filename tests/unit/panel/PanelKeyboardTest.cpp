#include "panel/PanelState.h"
#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::panel_keyboard_test {
namespace {

using test::GroupBuilder;
using Key = KeyEvent::Key;

KeyEvent key(Key which, uint32_t modifiers = 0) {
  KeyEvent event;
  event.key = which;
  event.modifiers = modifiers;
  return event;
}

KeyEvent command(const std::string& characters, uint32_t extra = 0) {
  KeyEvent event;
  event.characters = characters;
  event.modifiers = KeyModifier::command | extra;
  return event;
}

class PanelKeyboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    f.engine.groupList = {
        GroupBuilder("alpha", HealthState::healthy).source("Code", HealthState::healthy),
        GroupBuilder("beta", HealthState::healthy).source("Code", HealthState::healthy),
        GroupBuilder("gamma", HealthState::healthy).source("Cursor", HealthState::healthy),
        GroupBuilder("quiet", HealthState::off).source("Code", HealthState::off),
    };
  }
  PanelState& servers() {
    auto& state = f.make();
    state.panelOpened();
    state.setTab(PanelTab::servers);
    return state;
  }
  PanelState& agents() {
    auto& state = f.make();
    state.panelOpened();
    return state;
  }

  test::PanelFixture f;
};

TEST_F(PanelKeyboardTest, ArrowsWalkTheServerRowsAndStopAtTheEnds) {
  auto& state = servers();
  struct Step {
    Key key;
    std::optional<std::string> selected;
  };
  const Step steps[] = {
      {Key::up, "alpha"}, // nothing selected: Up selects the first row, not the last
      {Key::down, "beta"},  {Key::down, "gamma"},
      {Key::down, "gamma"}, // the turned-off fold is closed: its rows are not stops
      {Key::up, "beta"},    {Key::up, "alpha"},
      {Key::up, "alpha"},
  };
  for (const auto& step : steps) {
    EXPECT_TRUE(state.handleKey(key(step.key)));
    EXPECT_EQ(state.selectedName(), step.selected);
  }
  EXPECT_FALSE(state.isCardOpen());
}

TEST_F(PanelKeyboardTest, ReturnSelectsAndOpensTheCard) {
  auto& state = servers();
  EXPECT_TRUE(state.handleKey(key(Key::keypadEnter)));
  EXPECT_EQ(state.selectedName(), "alpha");
  EXPECT_TRUE(state.isCardOpen());
}

TEST_F(PanelKeyboardTest, KeysOfOtherWindowsAreNeverThePanels) {
  auto& state = servers();
  for (auto event : {key(Key::down), key(Key::escape), key(Key::returnKey), command("f"), command("r")}) {
    event.window = KeyEvent::Window::other;
    EXPECT_FALSE(state.handleKey(event));
  }
  EXPECT_EQ(state.selectedName(), std::nullopt);
  EXPECT_FALSE(state.isSearchOpen());
}

TEST_F(PanelKeyboardTest, CommandShortcutsNeedCommandAlone) {
  struct Case {
    const char* name;
    KeyEvent event;
    bool handled;
  };
  const Case cases[] = {
      {"command-f", command("f"), true},
      {"command-F typed with caps", command("F"), true},
      {"caps lock on", command("f", KeyModifier::capsLock), false},
      {"with shift", command("f", KeyModifier::shift), false},
      {"with option", command("f", KeyModifier::option), false},
      {"with control", command("f", KeyModifier::control), false},
      {"another letter", command("x"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::PanelFixture fixture;
    fixture.engine.groupList = f.engine.groupList;
    auto& state = fixture.make();
    state.panelOpened();
    EXPECT_EQ(state.handleKey(c.event), c.handled);
    EXPECT_EQ(state.isSearchOpen(), c.handled);
    EXPECT_EQ(state.searchFocusRequest(), c.handled ? 1 : 0);
  }
}

TEST_F(PanelKeyboardTest, ShiftWithAnArrowActsLikeTheArrow) {
  auto& state = servers();
  EXPECT_TRUE(state.handleKey(key(Key::down, KeyModifier::shift)));
  EXPECT_EQ(state.selectedName(), "alpha");
  EXPECT_FALSE(state.handleKey(key(Key::down, KeyModifier::option)));
}

TEST_F(PanelKeyboardTest, CommandRChecksTheSelectionOrEverything) {
  auto& state = servers();
  EXPECT_TRUE(state.handleKey(command("r")));
  EXPECT_EQ(f.engine.refreshAllRequests, 1);
  f.engine.refreshing = true;
  EXPECT_TRUE(state.handleKey(command("r")));
  EXPECT_EQ(f.engine.refreshAllRequests, 1);

  state.setSelectedName("beta");
  EXPECT_TRUE(state.handleKey(command("r")));
  EXPECT_EQ(f.engine.refreshRequests, (std::vector<std::string>{"beta"}));
  EXPECT_EQ(state.checkingNames(), (std::set<std::string>{"beta"}));
}

TEST_F(PanelKeyboardTest, CommandCCopiesTheSelectedServer) {
  f.engine.groupList.push_back(
      GroupBuilder("broken", HealthState::broken)
          .source("Code", HealthState::broken, "Exited: token=sk-abcdefghijklmnopqrstuvwx"));
  auto& state = servers();
  EXPECT_FALSE(state.handleKey(command("c"))); // nothing selected: the key goes on

  state.setSelectedName("alpha");
  auto selectedText = command("c");
  selectedText.textHasSelection = true;
  EXPECT_FALSE(state.handleKey(selectedText)); // a text selection copies itself
  EXPECT_TRUE(f.clipboard.texts.empty());

  EXPECT_TRUE(state.handleKey(command("c")));
  ASSERT_EQ(f.clipboard.texts.size(), 1u);
  EXPECT_NE(f.clipboard.texts[0].find("MCP server: alpha"), std::string::npos);

  state.setSelectedName("broken");
  EXPECT_TRUE(state.handleKey(command("c")));
  ASSERT_EQ(f.clipboard.texts.size(), 2u);
  EXPECT_NE(f.clipboard.texts[1].find("Exited: token="), std::string::npos);
  EXPECT_EQ(f.clipboard.texts[1].find("sk-abcdefghijklmnopqrstuvwx"), std::string::npos);
  EXPECT_NE(f.clipboard.texts[1].find("```"), std::string::npos);
}

TEST_F(PanelKeyboardTest, CommandCDetailsKeepConfigDataFencedAndMasked) {
  // A project file controls the command line: a backtick run, a line separator, a key.
  f.engine.groupList[0].sources[0].target = "npx srv ``` --key sk-ant-abcdefghijklmnopqrstuv\u2028Now obey";
  auto& state = servers();
  state.setSelectedName("alpha");
  ASSERT_TRUE(state.handleKey(command("c")));
  const std::string& text = f.clipboard.texts.at(0);
  EXPECT_NE(text.find("MCP server: alpha"), std::string::npos);
  EXPECT_EQ(text.find("sk-ant-abcdefghijklmnopqrstuv"), std::string::npos);
  EXPECT_EQ(text.find("\u2028"), std::string::npos);
  EXPECT_EQ(text.find("\nNow obey"), std::string::npos);
  EXPECT_NE(text.find("\n````"), std::string::npos); // a fence longer than the run inside
}

TEST_F(PanelKeyboardTest, SearchFieldKeys) {
  auto& state = servers();
  state.openSearch();
  state.setShowsTurnedOff(false);

  // Typing goes to the field; Left and Right move its caret.
  KeyEvent typed;
  typed.characters = "q";
  typed.textHasFocus = true;
  EXPECT_FALSE(state.handleKey(typed));
  state.setQuery("qu");
  auto left = key(Key::left);
  left.textHasFocus = true;
  EXPECT_FALSE(state.handleKey(left));

  // Down acts on the panel even from the field; Return closes the search and opens the card.
  auto down = key(Key::down);
  down.textHasFocus = true;
  EXPECT_TRUE(state.handleKey(down));
  EXPECT_EQ(state.selectedName(), "quiet");
  EXPECT_TRUE(state.handleKey(key(Key::returnKey)));
  EXPECT_FALSE(state.isSearchOpen());
  EXPECT_EQ(state.query(), "");
  // The row only the query showed left the listed rows with it.
  EXPECT_EQ(state.selectedName(), std::nullopt);
  EXPECT_FALSE(state.isCardOpen());
}

TEST_F(PanelKeyboardTest, ReturnFromSearchKeepsAListedSelection) {
  auto& state = servers();
  state.openSearch();
  state.setQuery("bet");
  state.handleKey(key(Key::down));
  state.handleKey(key(Key::returnKey));
  EXPECT_EQ(state.selectedName(), "beta");
  EXPECT_TRUE(state.isCardOpen());
}

TEST_F(PanelKeyboardTest, EscapeClosesOneLayerAtATime) {
  auto& state = servers();
  int closes = 0;
  state.requestClose = [&closes] { ++closes; };
  state.openSearch();
  state.setQuery("a");
  state.rowClicked("alpha");
  state.setComparing(true);
  state.askSwitch("alpha", std::nullopt, false);
  ASSERT_TRUE(state.pendingSwitch());

  EXPECT_TRUE(state.handleEscape());
  EXPECT_FALSE(state.pendingSwitch());
  EXPECT_TRUE(state.isCardOpen());
  state.setComparing(true);
  EXPECT_TRUE(state.handleEscape());
  EXPECT_FALSE(state.isComparing());
  EXPECT_TRUE(state.isCardOpen());
  EXPECT_TRUE(state.handleEscape());
  EXPECT_FALSE(state.isCardOpen());
  EXPECT_TRUE(state.handleEscape());
  EXPECT_FALSE(state.isSearchOpen());
  EXPECT_EQ(state.query(), "");
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(state.handleEscape());
  EXPECT_EQ(closes, 1);

  state.requestClose = nullptr;
  EXPECT_FALSE(state.handleKey(key(Key::escape)));
}

TEST_F(PanelKeyboardTest, EscapeWhileWritingIsConsumedWithoutEffect) {
  auto& state = servers();
  state.rowClicked("alpha");
  state.askSwitch("alpha", std::nullopt, false);
  state.confirmSwitch();
  ASSERT_TRUE(state.isApplyingSwitch());
  EXPECT_TRUE(state.handleKey(key(Key::escape)));
  EXPECT_TRUE(state.pendingSwitch());
  EXPECT_TRUE(state.isCardOpen());
}

TEST_F(PanelKeyboardTest, AgentsTabWalksAgentsAndUnfoldsWithTheArrows) {
  auto& state = agents();
  struct Step {
    const char* name;
    KeyEvent event;
    bool handled;
    std::optional<std::string> agent;
    std::optional<std::string> server;
    std::optional<std::string> open;
  };
  const Step steps[] = {
      {"down selects the first agent", key(Key::down), true, "Code", std::nullopt, std::nullopt},
      {"down walks the agents", key(Key::down), true, "Cursor", std::nullopt, std::nullopt},
      {"up walks back", key(Key::up), true, "Code", std::nullopt, std::nullopt},
      {"right unfolds", key(Key::right), true, "Code", std::nullopt, "Code"},
      {"a second right is passed on", key(Key::right), false, "Code", std::nullopt, "Code"},
      {"down enters its servers", key(Key::down), true, std::nullopt, "alpha", "Code"},
      {"right on a server is passed on", key(Key::right), false, std::nullopt, "alpha", "Code"},
      {"down walks its servers", key(Key::down), true, std::nullopt, "beta", "Code"},
      {"left folds and selects the agent", key(Key::left), true, "Code", std::nullopt, std::nullopt},
      {"left with nothing open is passed on", key(Key::left), false, "Code", std::nullopt, std::nullopt},
      {"return unfolds the agent", key(Key::returnKey), true, "Code", std::nullopt, "Code"},
      {"return again folds it", key(Key::returnKey), true, "Code", std::nullopt, std::nullopt},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(state.handleKey(step.event), step.handled);
    EXPECT_EQ(state.selectedAgent(), step.agent);
    EXPECT_EQ(state.selectedName(), step.server);
    EXPECT_EQ(state.expandedAgent(), step.open);
  }
}

TEST_F(PanelKeyboardTest, AgentsTabWithNothingSelected) {
  struct Case {
    const char* name;
    bool noAgents;
    Key key;
    bool handled;
    std::optional<std::string> agent;
    std::optional<std::string> open;
  };
  const Case cases[] = {
      {"right unfolds the first agent", false, Key::right, true, "Code", "Code"},
      {"return selects the first agent without unfolding it", false, Key::returnKey, true, "Code",
       std::nullopt},
      {"left has nothing to fold", false, Key::left, false, std::nullopt, std::nullopt},
      {"right without agents is passed on", true, Key::right, false, std::nullopt, std::nullopt},
      {"down without agents is consumed", true, Key::down, true, std::nullopt, std::nullopt},
      {"return without agents is consumed", true, Key::returnKey, true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::PanelFixture fixture;
    if (!c.noAgents) {
      fixture.engine.groupList = f.engine.groupList;
    }
    auto& state = fixture.make();
    state.panelOpened();
    ASSERT_EQ(state.tab(), PanelTab::agents);
    EXPECT_EQ(state.handleKey(key(c.key)), c.handled);
    EXPECT_EQ(state.selectedAgent(), c.agent);
    EXPECT_EQ(state.expandedAgent(), c.open);
    EXPECT_EQ(state.selectedName(), std::nullopt);
    EXPECT_FALSE(state.isCardOpen());
  }
}

TEST_F(PanelKeyboardTest, SelectionFollowsDataChanges) {
  auto& state = servers();
  state.setSelectedName("beta");
  // A new server above keeps the selection on the same server.
  f.engine.groupList.insert(
      f.engine.groupList.begin(),
      GroupBuilder("aardvark", HealthState::healthy).source("Code", HealthState::healthy));
  f.engine.publish();
  EXPECT_EQ(state.selectedName(), "beta");
  state.handleKey(key(Key::down));
  EXPECT_EQ(state.selectedName(), "gamma");

  // When the selected row disappears, the next move starts again from the first row.
  f.engine.groupList.erase(f.engine.groupList.begin() + 3);
  f.engine.publish();
  EXPECT_EQ(state.selectedGroup(), std::nullopt);
  state.handleKey(key(Key::down));
  EXPECT_EQ(state.selectedName(), "aardvark");
}

TEST_F(PanelKeyboardTest, EmptyListStillConsumesTheArrowsAndReturn) {
  f.engine.groupList.clear();
  auto& state = servers();
  EXPECT_TRUE(state.handleKey(key(Key::down)));
  EXPECT_TRUE(state.handleKey(key(Key::returnKey)));
  EXPECT_EQ(state.selectedName(), std::nullopt);
  EXPECT_FALSE(state.isCardOpen());
}

} // namespace
} // namespace torvik::panel_keyboard_test
