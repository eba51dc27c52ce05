// The presenter between the panel state and its views: what the state holds is what the bridge
// draws, each view action reaches the state, and Qt key presses become the panel's keys.
#include "ui/panel/PanelPresenter.h"

#include "model/ServerIcons.h"
#include "ui/panel/PanelBridge.h"
#include "unit/panel/PanelTestKit.h"

#include <QSignalSpy>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::panel_presenter_test {
namespace {

using test::GroupBuilder;

/// A panel state over fake neighbours, drawn into a bridge through the presenter.
struct PresenterFixture {
  // Members are destroyed in reverse order of declaration, so the presenter goes first, then the
  // bridge it refers to, and the fakes and icons that both use go last. Keep this order when
  // adding a member.
  test::PanelFixture f;
  ServerIcons icons;
  std::unique_ptr<PanelBridge> bridge;
  std::unique_ptr<PanelPresenter> presenter;
  // Handed to the presenter as a callback, not as a fixed value.
  std::string theme = "dark";

  PresenterFixture() {
    f.engine.groupList = {
        GroupBuilder("alpha", HealthState::healthy).source("Code", HealthState::healthy),
        GroupBuilder("broken", HealthState::broken)
            .source("Cursor", HealthState::broken, "Exited with code 1"),
        GroupBuilder("quiet", HealthState::off).source("Code", HealthState::off),
    };
  }

  // The state is opened and its filter set before the presenter exists, so the first drawing
  // already has rows to show. A test that changes the groups does it before calling this.
  PanelState& make() {
    PanelState& state = f.make();
    // A drawn panel is an open one (a closed panel builds no rows), on every server: a broken one
    // does not narrow the list to the problems.
    state.panelOpened();
    state.pickFilter(PanelFilter::all);
    draw(state);
    return state;
  }

  /// The presenter over a panel that is not open yet, as the application starts.
  PanelState& makeClosed() {
    PanelState& state = f.make();
    draw(state);
    return state;
  }

  // The bridge and the presenter need each other: the presenter takes a reference to the bridge,
  // so the bridge is built first and finds the presenter only when an action runs. The callbacks
  // capture this, so the fixture must not be moved or copied once it has drawn.
  void draw(PanelState& state) {
    bridge = std::make_unique<PanelBridge>(
        QStringLiteral("/home/ana"), icons,
        [this](PanelAction action, const std::string& argument) {
          return presenter->perform(action, argument);
        },
        f.clipboard, f.opener);
    // The clock is a callback over f.now, so a test can move the time after construction and the
    // presenter sees the new value.
    presenter = std::make_unique<PanelPresenter>(PanelPresenter::Services{
        f.loop, state, f.engine, *bridge, f.defaults, [this] { return theme; }, [this] { return f.now; }});
  }

  const PanelView& view() const { return bridge->panelView(); }

  // Flattens each row to its key, or to key=title when it has a title, so one comparison covers
  // the order, the sections and the headings. The fold row reads "fold=Turned off", for example.
  std::vector<std::string> serverKeys() const {
    std::vector<std::string> keys;
    for (const auto& row : view().serverRows) {
      keys.push_back(row.key + (row.title.empty() ? "" : "=" + row.title));
    }
    return keys;
  }

  // Takes the way a view takes: by name through the bridge, whose callback passes it on to the
  // presenter. The result is the number the action reports, such as the count of problems.
  int perform(const char* action, const char* argument = "") {
    return bridge->perform(QString::fromLatin1(action), QString::fromLatin1(argument));
  }
};

TEST(PanelPresenter, DrawsTheStateWithItsSectionsAndFooter) {
  PresenterFixture p;
  PanelState& state = p.make();
  state.setTab(PanelTab::servers);
  // A change to the state only schedules a drawing; running the loop carries it out. Without this
  // the view would still show the tab from before.
  p.f.loop.runPending();

  EXPECT_EQ(p.view().theme, "dark");
  EXPECT_EQ(p.view().tab, "servers");
  EXPECT_TRUE(p.view().hasGroups);
  EXPECT_TRUE(p.view().hasBroken);
  EXPECT_EQ(p.view().needsYouCount, 1);
  // A server's key is its section and its name, so the same server gets another key when it
  // changes section. The turned off server, quiet, has no row of its own here: it stays behind the
  // fold.
  EXPECT_EQ(p.serverKeys(),
            (std::vector<std::string>{"header:needsYou=Needs you", "needsYou|broken=Needs you",
                                      "header:everythingElse=All servers", "everythingElse|alpha=All servers",
                                      "fold=Turned off"}));
  // alpha and broken count as in use, quiet is off and does not: 2 of the 3 groups.
  EXPECT_EQ(p.view().overview.inUse, 2);
  EXPECT_EQ(p.view().footerText, "Not checked yet");
}

TEST(PanelPresenter, ChangesInOneTurnMakeOneDrawing) {
  PresenterFixture p;
  PanelState& state = p.make();
  state.setTab(PanelTab::servers);
  // Draws what the setup left pending, so that the counter below sees only the changes made by
  // this test.
  p.f.loop.runPending();

  int drawings = 0;
  QObject::connect(p.bridge.get(), &PanelBridge::viewChanged, [&] { ++drawings; });
  state.setQuery("alp");
  state.setSelectedName("alpha");
  // Both changes are waiting for the loop, and the view still holds the old query. Drawing inside
  // a setter would give one drawing for each change.
  EXPECT_EQ(drawings, 0);
  EXPECT_EQ(p.view().query, "");

  p.f.loop.runPending();
  EXPECT_EQ(drawings, 1);
  EXPECT_EQ(p.view().query, "alp");
  EXPECT_EQ(p.view().selectedName, std::optional<std::string>("alpha"));
  // "alp" matches alpha alone, so the other section goes together with its header, and the fold
  // row goes too.
  EXPECT_EQ(p.serverKeys(), (std::vector<std::string>{"header:everythingElse=All servers",
                                                      "everythingElse|alpha=All servers"}));
}

// The views place the keyboard by what a change shows (the row a key selected): the bridge says
// that a drawing is on its way from the change until the drawing is done, and only then that it is
// not, once, with the change drawn.
TEST(PanelPresenter, TheBridgeSaysWhileADrawingIsOnItsWay) {
  PresenterFixture p;
  PanelState& state = p.make();
  state.setTab(PanelTab::servers);
  p.f.loop.runPending();
  ASSERT_FALSE(p.bridge->drawingDue());

  // Each entry pairs the flag with the selection the view holds at the moment of the signal. That
  // is what proves the order: if the bridge said "done" before drawing, the second entry would
  // carry the old selection.
  std::vector<std::pair<bool, std::optional<std::string>>> told;
  QObject::connect(p.bridge.get(), &PanelBridge::drawingDueChanged,
                   [&] { told.emplace_back(p.bridge->drawingDue(), p.view().selectedName); });
  // The cases run in order over one state, each starting from what the one before left. They cover
  // a change that only marks rows, one that draws everything, and the two together, which must
  // still be told as a single drawing.
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {{"a selection", [&] { state.setSelectedName("alpha"); }},
                 {"a whole drawing", [&] { state.setQuery("bro"); }},
                 {"both in one turn", [&] {
                    state.setQuery("");
                    state.setSelectedName("broken");
                  }}};
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    told.clear();
    change.change();
    EXPECT_TRUE(p.bridge->drawingDue());
    p.f.loop.runPending();
    EXPECT_FALSE(p.bridge->drawingDue());
    // Exactly one "due" and one "done", even when two setters ran in the same turn. The assertion
    // stops the test here because the entries are read by index below.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].first);
    EXPECT_FALSE(told[1].first);
    EXPECT_EQ(told[1].second, state.selectedName()) << "said once the change is drawn";
  }
}

TEST(PanelPresenter, WhatTheEngineFoundWhileThePanelWasClosedIsDrawnWhenItOpens) {
  PresenterFixture p;
  p.f.engine.groupList.clear();
  // The presenter is attached while the panel is closed and the engine is empty, so the servers
  // published below arrive with no rows being built for them.
  PanelState& state = p.makeClosed();
  p.f.loop.runPending();

  // The first check's servers come before the panel first shows (the welcome opens it later);
  // nothing needs the user, so opening changes no filter.
  p.f.engine.groupList = {GroupBuilder("alpha", HealthState::unknown).source("Code", HealthState::unknown),
                          GroupBuilder("beta", HealthState::unknown).source("Cursor", HealthState::unknown)};
  p.f.engine.publish();
  p.f.loop.runPending();
  state.panelOpened();
  p.f.loop.runPending();

  EXPECT_EQ(p.view().tab, "agents");
  // Servers whose health is still unknown count as in use, so the tile says 2 before any check has
  // finished.
  EXPECT_EQ(p.view().overview.inUse, 2);
  ASSERT_EQ(p.view().agentRows.size(), 2u) << "the list follows the tiles";
  // The list model that the views bind to is filled apart from the plain view struct, so both are
  // checked.
  EXPECT_EQ(p.bridge->agentRows()->count(), 2);
  std::vector<std::string> agents;
  for (const auto& row : p.view().agentRows) {
    agents.push_back(row.key);
  }
  EXPECT_EQ(agents, (std::vector<std::string>{"Code", "Cursor"}));
}

TEST(PanelPresenter, ASelectionMarksItsRowsAndTheCardsFieldsDrawNothing) {
  PresenterFixture p;
  PanelState& state = p.make();
  state.setTab(PanelTab::servers);
  p.f.loop.runPending();
  KeyedListModel& rows = *p.bridge->serverRows();
  // The spies are attached after the first drawing, so the insertions that filled the list are not
  // counted.
  QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
  int drawings = 0;
  QObject::connect(p.bridge.get(), &PanelBridge::viewChanged, [&] { ++drawings; });

  state.rowClicked("alpha");
  p.f.loop.runPending();
  state.rowClicked("broken");
  p.f.loop.runPending();
  EXPECT_EQ(p.view().selectedName, std::optional<std::string>("broken"));
  EXPECT_EQ(inserted.count() + removed.count(), 0) << "no row is made again";
  // alpha marked, then alpha unmarked and broken marked: the mark alone changes.
  ASSERT_EQ(changed.count(), 3);
  for (const auto& call : changed) {
    // The third argument of dataChanged is the list of changed roles. One role in each call means
    // that only the mark was sent, not the whole row.
    EXPECT_EQ(call.at(2).value<QList<int>>().size(), 1);
  }
  const int alpha = rows.indexOf(QStringLiteral("everythingElse|alpha"));
  const int broken = rows.indexOf(QStringLiteral("needsYou|broken"));
  EXPECT_FALSE(rows.get(alpha, QStringLiteral("isSelected")).toBool());
  EXPECT_TRUE(rows.get(broken, QStringLiteral("isSelected")).toBool());
  EXPECT_TRUE(p.view().serverRows[static_cast<std::size_t>(broken)].isSelected);
  // A selection still counts as a drawing for listeners of the view, one for each click, though no
  // row is rebuilt.
  EXPECT_EQ(drawings, 2);

  // What only the card shows leaves the panel as it is.
  state.setComparing(true);
  state.askSwitch("broken", std::nullopt, false);
  p.f.loop.runPending();
  EXPECT_EQ(drawings, 2);

  // A whole drawing after marks keeps them.
  state.setQuery("bro");
  p.f.loop.runPending();
  EXPECT_TRUE(p.bridge->serverRows()
                  ->get(p.bridge->serverRows()->indexOf(QStringLiteral("needsYou|broken")),
                        QStringLiteral("isSelected"))
                  .toBool());
}

// Every expectation follows its action directly, with no run of the loop in between: an action
// changes the state at once and only the drawing waits.
TEST(PanelPresenter, ViewActionsReachTheState) {
  PresenterFixture p;
  PanelState& state = p.make();

  p.perform("setTab", "servers");
  EXPECT_EQ(state.tab(), PanelTab::servers);
  p.perform("pickFilter", "problems");
  EXPECT_EQ(state.filter(), PanelFilter::problems);
  p.perform("pickFilter", "all");
  p.perform("toggleTurnedOff");
  EXPECT_TRUE(state.showsTurnedOff());
  p.perform("setQuery", "qu");
  EXPECT_EQ(state.query(), "qu");
  p.perform("closeSearch");
  EXPECT_EQ(state.query(), "");

  p.perform("togglePin", "alpha");
  EXPECT_TRUE(p.f.engine.pinned.contains("alpha"));
  p.perform("hide", "alpha");
  EXPECT_TRUE(p.f.engine.hidden.contains("alpha"));
  // Hiding remembers the name, which is how undoHide below can work without an argument.
  EXPECT_EQ(state.undoHideName(), std::optional<std::string>("alpha"));
  p.perform("undoHide");
  EXPECT_FALSE(p.f.engine.hidden.contains("alpha"));

  p.perform("checkAgain", "broken");
  EXPECT_EQ(p.f.engine.refreshRequests, (std::vector<std::string>{"broken"}));
  p.perform("checkAll");
  EXPECT_EQ(p.f.engine.refreshAllRequests, 1);

  // Counting and copying report the same number, 1, for the one broken group; only the copy
  // touches the clipboard.
  EXPECT_EQ(p.perform("countProblems"), 1);
  EXPECT_TRUE(p.f.clipboard.texts.empty()) << "counting copies nothing";
  EXPECT_EQ(p.perform("copyAllProblems"), 1);
  ASSERT_EQ(p.f.clipboard.texts.size(), 1u);
  EXPECT_NE(p.f.clipboard.texts[0].find("broken"), std::string::npos);
}

TEST(PanelPresenter, UnfoldingAnAgentByClickLeavesTheKeyboardsAgentRow) {
  PresenterFixture p;
  PanelState& state = p.make();
  state.setTab(PanelTab::agents);
  state.setSelectedAgent("Code");

  p.perform("toggleAgent", "Cursor");
  EXPECT_EQ(state.expandedAgent(), std::optional<std::string>("Cursor"));
  // The click unfolds Cursor and clears the agent chosen by keyboard, so Code does not stay marked
  // while another agent is open.
  EXPECT_EQ(state.selectedAgent(), std::nullopt);

  p.f.loop.runPending();
  // Checked before front() is called, which is undefined on an empty vector. The row is the broken
  // server because it is the only group with Cursor as a source.
  ASSERT_FALSE(p.view().openAgentRows.empty());
  EXPECT_EQ(p.view().openAgentRows.front().key, "server:broken");
}

TEST(PanelPresenter, TheFooterFollowsTheClockWhenAskedAgain) {
  PresenterFixture p;
  for (auto& group : p.f.engine.groupList) {
    group.lastChecked = p.f.now;
  }
  PanelState& state = p.make();
  state.setTab(PanelTab::servers);
  p.f.loop.runPending();
  EXPECT_EQ(p.view().footerText, "Checked just now");

  // Moving the clock changes nothing in the state, so no drawing gets scheduled. refreshFooter has
  // to write the new text itself, and it does so at once, without the loop.
  p.f.now += std::chrono::minutes(5);
  p.perform("refreshFooter");
  EXPECT_EQ(p.view().footerText, "Checked 5 min ago");
}

TEST(PanelPresenter, QtKeysBecomeThePanelsKeys) {
  // Keys with a name of their own come out with empty characters, so Return drops its "\r". Other
  // keys keep their text: Tab stays "\t" and is told apart by its characters. Both Control and
  // Meta become Command.
  struct Case {
    int key;
    int modifiers;
    std::string text;
    KeyEvent::Key expectedKey;
    uint32_t expectedModifiers;
    std::string expectedCharacters;
  };
  const Case cases[] = {
      {Qt::Key_Down, 0, "", KeyEvent::Key::down, 0, ""},
      {Qt::Key_Up, Qt::ShiftModifier, "", KeyEvent::Key::up, KeyModifier::shift, ""},
      {Qt::Key_Return, 0, "\r", KeyEvent::Key::returnKey, 0, ""},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", KeyEvent::Key::keypadEnter, KeyModifier::numericPad, ""},
      {Qt::Key_Escape, 0, "\x1b", KeyEvent::Key::escape, 0, ""},
      // Control types a control character; the panel sees the key's letter with Command.
      {Qt::Key_C, Qt::ControlModifier, "\x03", KeyEvent::Key::other, KeyModifier::command, "c"},
      {Qt::Key_R, Qt::MetaModifier, "r", KeyEvent::Key::other, KeyModifier::command, "r"},
      {Qt::Key_Tab, 0, "\t", KeyEvent::Key::other, 0, "\t"},
      {Qt::Key_Eacute, 0, "é", KeyEvent::Key::other, 0, "é"},
  };
  for (const auto& c : cases) {
    const KeyEvent event = PanelPresenter::keyEvent(c.key, c.modifiers, c.text);
    EXPECT_EQ(event.key, c.expectedKey) << c.key;
    EXPECT_EQ(event.modifiers, c.expectedModifiers) << c.key;
    EXPECT_EQ(event.characters, c.expectedCharacters) << c.key;
  }
}

TEST(PanelPresenter, KeysFromTheViewsMoveTheSelectionAndCopy) {
  PresenterFixture p;
  PanelState& state = p.make();
  state.setTab(PanelTab::servers);

  // With nothing selected, Down goes to the first server in drawn order: broken, since the "Needs
  // you" section comes before the rest. The answer true means the panel took the key.
  EXPECT_TRUE(p.bridge->handleKey(Qt::Key_Down, 0, QString()));
  EXPECT_EQ(state.selectedName(), std::optional<std::string>("broken"));
  EXPECT_TRUE(p.bridge->handleKey(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")));
  ASSERT_EQ(p.f.clipboard.texts.size(), 1u);
  EXPECT_NE(p.f.clipboard.texts[0].find("Exited with code 1"), std::string::npos);
  // A text item with a selection copies its own text: the panel leaves Control-C alone.
  EXPECT_FALSE(p.bridge->handleKey(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), true, true));
  EXPECT_EQ(p.f.clipboard.texts.size(), 1u);
  // A focused text without a selection still lets the panel copy the selected server.
  EXPECT_TRUE(p.bridge->handleKey(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"), true, false));
  EXPECT_EQ(p.f.clipboard.texts.size(), 2u);

  // The bridge outlives its presenter here, as it does when the fixture is destroyed. A key that
  // arrives then must come back as not handled.
  p.presenter.reset();
  EXPECT_FALSE(p.bridge->handleKey(Qt::Key_Down, 0, QString()));
}

} // namespace
} // namespace torvik::panel_presenter_test
