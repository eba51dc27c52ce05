// The detail card, its switch preview and the ask window as a keyboard user and a screen reader
// use them: what each control is called and which state it reports, the texts a screen reader
// reads, the order Tab takes through the controls, Space and Return on the focused one, where the
// keyboard goes when the preview comes and goes, and the focus ring of every control that takes it.
#include "card/CardViewKit.h"
#include "card/DetailCard.h"
#include "card/SwitchSheet.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"
#include "model/UsageDay.h"
#include "support/AccessibleControls.h"
#include "ui/base/UiSetup.h"
#include "ui/base/WindowActivation.h"
#include "ui/card/AskPresenter.h"
#include "ui/card/AskWindowController.h"

#include <QAccessible>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::card_access_view_test {
namespace {

using test::agentAsk;
using test::CardViewKit;
using test::GroupBuilder;
using test::plansToolsInTwoFiles;
using test::ViewHarness;

/// One element as a screen reader reads it.
struct Spoken {
  QAccessible::Role role;
  QString name;
  QString description;
  QAccessible::State state;
  QStringList actions;
};

/// Every shown element of the window, depth first, as a screen reader walks it.
std::vector<Spoken> spokenIn(QQuickWindow& window) {
  test::activateAccessibility();
  QCoreApplication::processEvents();
  std::vector<Spoken> found;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* at) {
    if (at == nullptr) {
      return;
    }
    if (!at->state().invisible) {
      QAccessibleActionInterface* actions = at->actionInterface();
      found.push_back({at->role(), at->text(QAccessible::Name), at->text(QAccessible::Description),
                       at->state(), actions != nullptr ? actions->actionNames() : QStringList()});
    }
    for (int i = 0; i < at->childCount(); ++i) {
      walk(at->child(i));
    }
  };
  walk(QAccessible::queryAccessibleInterface(&window));
  return found;
}

/// What a row of the table expects of the element of that role and name. `inertUnchecked`: a
/// tick box that does nothing, disabled and without an action, which still says it is not ticked.
enum class Expect { nothing, collapsed, expanded, focusable, checked, unchecked, inertUnchecked };

struct Row {
  QAccessible::Role role;
  QString name;
  Expect state = Expect::nothing;
  QString description = {}; ///< checked when given
};

/// Checks each row against the first shown element of its role and name.
void expectRows(QQuickWindow& window, const std::vector<Row>& rows) {
  const std::vector<Spoken> spoken = spokenIn(window);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name.toStdString());
    const auto found = std::find_if(spoken.begin(), spoken.end(), [&row](const Spoken& one) {
      return one.role == row.role && one.name == row.name;
    });
    if (found == spoken.end()) {
      std::string all;
      for (const Spoken& one : spoken) {
        all += std::to_string(one.role) + " " + one.name.toStdString() + "\n";
      }
      ADD_FAILURE() << "not read: " << row.name.toStdString() << "\nread:\n" << all;
      continue;
    }
    if (!row.description.isEmpty()) {
      EXPECT_EQ(found->description, row.description);
    }
    switch (row.state) {
    case Expect::nothing:
      break;
    case Expect::collapsed:
      EXPECT_TRUE(found->state.expandable && found->state.collapsed && !found->state.expanded);
      break;
    case Expect::expanded:
      EXPECT_TRUE(found->state.expandable && found->state.expanded && !found->state.collapsed);
      break;
    case Expect::focusable:
      EXPECT_TRUE(found->state.focusable);
      break;
    case Expect::checked:
    case Expect::unchecked:
      EXPECT_TRUE(found->state.checkable);
      EXPECT_EQ(bool(found->state.checked), row.state == Expect::checked);
      EXPECT_FALSE(found->state.disabled);
      EXPECT_FALSE(found->actions.isEmpty());
      break;
    case Expect::inertUnchecked:
      EXPECT_TRUE(found->state.checkable && !found->state.checked);
      EXPECT_TRUE(found->state.disabled);
      EXPECT_EQ(found->actions, QStringList());
      break;
    }
  }
}

/// How many shown elements of that role and name the window has.
int countSpoken(QQuickWindow& window, QAccessible::Role role, const QString& name) {
  const std::vector<Spoken> spoken = spokenIn(window);
  return static_cast<int>(std::count_if(
      spoken.begin(), spoken.end(), [&](const Spoken& one) { return one.role == role && one.name == name; }));
}

/// The item that has the keyboard, described by its object name (its role and name when it has
/// none), and whether the shared focus ring shows around it.
struct Focus {
  std::string name;
  bool ringShows = false;
};

Focus focusIn(QQuickWindow& window) {
  QQuickItem* focused = window.activeFocusItem();
  if (focused == nullptr || focused == window.contentItem()) {
    return {"(nothing)", false};
  }
  Focus focus{focused->objectName().toStdString(), false};
  if (focus.name.empty()) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focused);
    focus.name = accessible != nullptr ? accessible->text(QAccessible::Name).toStdString() : "(unnamed)";
  }
  for (QQuickItem* child : focused->childItems()) {
    if (QString::fromLatin1(child->metaObject()->className()).startsWith(QStringLiteral("FocusRing")) &&
        child->isVisible() && child->width() > focused->width()) {
      focus.ringShows = true;
    }
  }
  return focus;
}

/// Presses a key in the window and lets the card draw what follows.
void press(CardViewKit& kit, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&kit.view().window(), static_cast<Qt::Key>(key), modifiers);
  kit.settle();
}

/// Gives the window the keyboard, as the desktop does for the window the user works in.
void activate(QQuickWindow& window) {
  window.requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

/// Scrolls the card to its end, as the wheel or the keyboard would.
void scrollToEnd(CardViewKit& kit) {
  QQuickItem* scroll = kit.item("cardScroll");
  ASSERT_NE(scroll, nullptr);
  scroll->setProperty("contentY",
                      std::max(0.0, scroll->property("contentHeight").toReal() - scroll->height()));
  kit.settle();
}

/// "github", broken in Claude Code (which two projects switch it off) and set up differently in
/// Cursor, with one tool called in the last 30 days, one not and one hidden everywhere.
void brokenGithub(CardViewKit& kit) {
  kit.f.engine.groupList = {GroupBuilder("github", HealthState::broken)
                                .source("Code", HealthState::broken, std::string("Exited with code 1"))
                                .source("Cursor", HealthState::healthy)
                                .differ("Cursor", "npx github-mcp --beta")
                                .tools({"search_code", "stale_tool", "gone_tool"})};
  for (auto& source : kit.f.engine.groupList[0].sources) {
    source.canSwitch = true;
  }
  kit.f.engine.groupList[0].tools[0].description = "Search code in every repository.\nTakes a query.";
  kit.f.engine.hiddenByGroup["github"] = {{"id:Code:github", {"gone_tool"}},
                                          {"id:Cursor:github", {"gone_tool"}}};
  kit.f.defaults->set(AppPreferences::Keys::kUsageWindow, int64_t{30});
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
  kit.usage.tools = std::map<std::string, ToolUsage>{
      {normalizedName("search_code"), {4, UsageDay::dayIndex(kit.f.now, *zone)}}};
  kit.f.projectOffLoader = [] {
    return PanelState::ProjectOffMap{{"github", {"/home/u/work/shop", "/home/u/work/blog"}}};
  };
}

/// "github" in Claude Code and Codex with two tools, none hidden, whose tool edits plan a change
/// in each agent's file.
void githubInTwoAgents(CardViewKit& kit) {
  kit.f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                                .source("Code", HealthState::healthy)
                                .source("Codex", HealthState::healthy)
                                .tools({"search_code", "create_issue"})};
  kit.f.engine.hiddenByGroup["github"] = {{"id:Code:github", {}}, {"id:Codex:github", {}}};
  plansToolsInTwoFiles(kit.f, "the tool");
}

CardView modelOf(CardViewKit& kit) {
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
  return DetailCard::view(*kit.f.state, *kit.f.state->selectedGroup(), kit.presenter->card().folds(),
                          {kit.f.now, "/home/u", *zone});
}

TEST(CardAccessView, AScreenReaderReadsTheCardsTextsRowsAndFoldsAsTheyShow) {
  test::activateAccessibility();
  CardViewKit kit;
  brokenGithub(kit);
  // Claude Code's entry in a project file the scan found: its label is not its agent's, and the
  // projects that switch the user-wide entry off say nothing about it.
  ServerGroup& github = kit.f.engine.groupList[0];
  GroupSource scanned = github.sources[0];
  scanned.label = "Code \u00B7 shop";
  scanned.configID = "id:" + scanned.label + ":github";
  scanned.path = "/home/u/work/shop/.mcp.json";
  scanned.state = HealthState::healthy;
  scanned.failureReason.reset();
  github.sources.push_back(scanned);
  github.sourceLabels.push_back(scanned.label);
  kit.open("github");
  kit.f.state->refreshClaudeProjectOff();
  kit.settle();
  const CardView model = modelOf(kit);
  const auto code =
      std::find_if(model.usedBy.rows.begin(), model.usedBy.rows.end(),
                   [](const CardUsedByRowView& row) { return row.configID == "id:Code:github"; });
  ASSERT_NE(code, model.usedBy.rows.end());
  ASSERT_TRUE(code->projectNote) << "Claude Code's row notes the projects that switch it off";
  ASSERT_TRUE(model.why);
  QQuickWindow& window = kit.view().window();

  // The used-by row is one element: its name, every line under it and its project note.
  ASSERT_TRUE(code->statusLine && code->toolNote);
  ASSERT_FALSE(code->differs);
  const QString codeRow = QString::fromStdString(code->name + ", " + *code->statusLine + ", " +
                                                 *code->toolNote + ", " + *code->projectNote);
  std::vector<Row> rows = {
      {QAccessible::Heading, QStringLiteral("github")},
      {QAccessible::StaticText, QString::fromStdString(model.why->title)},
      {QAccessible::StaticText, QString::fromStdString(model.why->lines.front())},
      {QAccessible::StaticText, QString::fromStdString(model.why->nextStep.value_or(""))},
      {QAccessible::Link, QString::fromStdString(model.why->revealTitle), Expect::focusable},
      {QAccessible::StaticText, QStringLiteral("Set up differently")},
      {QAccessible::StaticText, QString::fromStdString(model.differs->sentence)},
      {QAccessible::Heading, QString::fromStdString(model.usedBy.title)},
      {QAccessible::Button, codeRow, Expect::focusable},
      {QAccessible::CheckBox, QStringLiteral("Claude Code switch"), Expect::checked},
      {QAccessible::Button,
       QStringLiteral(
           "Claude Code \u00B7 shop, ~/work/shop/.mcp.json, Sees all 3 tools: can't hide single tools"),
       Expect::focusable},
  };
  expectRows(window, rows);
  EXPECT_EQ(countSpoken(window, QAccessible::StaticText, QString::fromStdString(code->name)), 0)
      << "the row's lines are read once, as the row";
  // A row that shows the "differs" capsule says so last.
  const auto differing = std::find_if(model.usedBy.rows.begin(), model.usedBy.rows.end(),
                                      [](const CardUsedByRowView& row) { return row.differs; });
  ASSERT_NE(differing, model.usedBy.rows.end());
  QAccessibleInterface* differingRow = test::accessibleOf(
      kit.item(QStringLiteral("usedByRow:") + QString::fromStdString(differing->configID)));
  ASSERT_NE(differingRow, nullptr);
  EXPECT_TRUE(differingRow->text(QAccessible::Name).endsWith(QStringLiteral(", differs")))
      << differingRow->text(QAccessible::Name).toStdString();
  EXPECT_EQ(test::hiddenWithoutAName(window).join(QLatin1Char('\n')).toStdString(), "");

  // The tools block lies below the card's visible part, and is read once it is scrolled into view:
  // its title, and a tool's name, the first line of its description and its calls before its
  // switch.
  scrollToEnd(kit);
  ASSERT_FALSE(model.tools.used.empty());
  const CardToolRowView& tool = model.tools.used.front();
  ASSERT_TRUE(tool.secondLine && tool.count && tool.lastUsed);
  expectRows(window, {{QAccessible::Heading, QString::fromStdString(model.tools.title)},
                      {QAccessible::StaticText, QStringLiteral("search_code")},
                      {QAccessible::StaticText, QStringLiteral("Search code in every repository.")},
                      {QAccessible::StaticText, QString::fromStdString(*tool.count + ", " + *tool.lastUsed),
                       Expect::nothing, QString::fromStdString(tool.countHelp)},
                      {QAccessible::Button, QStringLiteral("Not used in 30 days \u00B7 1"), Expect::collapsed,
                       QStringLiteral("Show these tools")},
                      {QAccessible::Button, QStringLiteral("Hidden \u00B7 1"), Expect::collapsed,
                       QStringLiteral("Show these tools")},
                      {QAccessible::Button, QStringLiteral("Show all 1"), Expect::focusable}});

  // An open fold says so, and its help turns to folding it again.
  kit.click(kit.item("unusedFold")->findChild<QQuickItem*>(QStringLiteral("foldRow")));
  scrollToEnd(kit);
  expectRows(window, {{QAccessible::Button, QStringLiteral("Not used in 30 days \u00B7 1"), Expect::expanded,
                       QStringLiteral("Fold these tools")},
                      {QAccessible::CheckBox, QStringLiteral("stale_tool switch"), Expect::checked}});

  // The setup comparison reads as it is drawn.
  kit.click(kit.item("compareButton"));
  ASSERT_TRUE(kit.shows("cardCompare"));
  expectRows(window,
             {
                 {QAccessible::Heading, QStringLiteral("Compare setups")},
                 {QAccessible::StaticText, QStringLiteral("github")},
                 {QAccessible::StaticText, QStringLiteral("Cursor")},
                 {QAccessible::StaticText, QStringLiteral("differs")},
                 {QAccessible::StaticText, QStringLiteral("npx github")},
                 {QAccessible::StaticText, QStringLiteral("Values of env variables and headers are hidden.")},
                 {QAccessible::Button, QStringLiteral("Done"), Expect::focusable},
             });
}

TEST(CardAccessView, TheSwitchPreviewReadsItsTextsAndGoesByKeyboardInOrder) {
  for (const ColorScheme scheme : test::kSchemes) {
    SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
    // The preview and the card's details take each other down, while a screen reader listens.
    test::ScreenReaderListener listening;
    CardViewKit kit(scheme);
    githubInTwoAgents(kit);
    kit.open("github");
    QQuickWindow& window = kit.view().window();
    activate(window);

    // The keyboard on a tool's switch: Space asks for the preview, which takes the keyboard.
    QQuickItem* toolSwitch = kit.item("toolRow:search_code")->childItems().last();
    ASSERT_EQ(toolSwitch->objectName(), QStringLiteral("toolSwitch"));
    toolSwitch->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(focusIn(window).ringShows) << "the switch draws the focus ring";
    press(kit, Qt::Key_Space);
    ASSERT_TRUE(kit.f.state->pendingSwitch());
    ASSERT_TRUE(ViewHarness::waitFor([&] { return focusIn(window).name == "changeTick"; }))
        << focusIn(window).name;
    const SwitchSheetView sheet = *modelOf(kit).sheet;

    // What a screen reader reads of it.
    const QString what = QStringLiteral("Hides the tool from Claude Code.");
    expectRows(window, {
                           {QAccessible::Heading, QString::fromStdString(sheet.title)},
                           {QAccessible::StaticText, QString::fromStdString(sheet.reassurance.value_or(""))},
                           {QAccessible::CheckBox, QStringLiteral("Claude Code"), Expect::checked},
                           {QAccessible::StaticText, QStringLiteral("Claude Code")},
                           {QAccessible::StaticText, what},
                           {QAccessible::StaticText, QStringLiteral("Takes effect in new sessions.")},
                           {QAccessible::CheckBox, QStringLiteral("Cursor"), Expect::inertUnchecked},
                           {QAccessible::StaticText, QStringLiteral("Cursor")},
                           {QAccessible::Button, QStringLiteral("Show the exact change in each file"),
                            Expect::collapsed, QStringLiteral("The lines that change, keys hidden")},
                           {QAccessible::StaticText, QStringLiteral("A backup of each file is saved first.")},
                           {QAccessible::Button, QStringLiteral("Cancel"), Expect::focusable},
                           {QAccessible::Button, QStringLiteral("Hide"), Expect::focusable},
                       });

    // Tab goes through the ticks, the exact change and the bar, and round again; Shift+Tab back.
    std::vector<std::string> order = {focusIn(window).name};
    for (int stop = 0; stop < 5; ++stop) {
      EXPECT_TRUE(focusIn(window).ringShows) << focusIn(window).name;
      press(kit, Qt::Key_Tab);
      order.push_back(focusIn(window).name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"changeTick", "changeTick", "exactChange", "dismissButton",
                                               "confirmButton", "changeTick"}));
    press(kit, Qt::Key_Backtab);
    EXPECT_EQ(focusIn(window).name, "confirmButton");

    // Space on the first tick leaves its file out; Return on the toggle opens every change.
    press(kit, Qt::Key_Tab);
    press(kit, Qt::Key_Space);
    EXPECT_EQ(kit.f.state->untickedPaths(), (std::set<std::string>{"/home/u/.claude/settings.json"}));
    press(kit, Qt::Key_Tab);
    press(kit, Qt::Key_Tab);
    ASSERT_EQ(focusIn(window).name, "exactChange");
    press(kit, Qt::Key_Return);
    EXPECT_TRUE(kit.f.state->switchShowsChange());
    expectRows(window, {{QAccessible::Button, QStringLiteral("Hide the exact change"), Expect::expanded},
                        {QAccessible::CheckBox, QStringLiteral("Claude Code"), Expect::unchecked}});
    kit.fitWindow();
    kit.view().saveShot(QStringLiteral("card-sheet-focus"));

    // Return on Cancel ends the preview; the keyboard goes back to the switch that asked for it.
    press(kit, Qt::Key_Tab);
    ASSERT_EQ(focusIn(window).name, "dismissButton");
    press(kit, Qt::Key_Return);
    EXPECT_FALSE(kit.f.state->pendingSwitch());
    ASSERT_TRUE(ViewHarness::waitFor([&] { return window.activeFocusItem() == toolSwitch; }))
        << focusIn(window).name;
    EXPECT_TRUE(kit.f.engine.writes.empty());
  }
}

TEST(CardAccessView, ReturnWithoutAFocusedButtonConfirmsNothing) {
  CardViewKit kit;
  kit.f.engine.groupList = {
      GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy)};
  kit.f.engine.groupList[0].sources[0].canSwitch = true;
  kit.open("github");
  QQuickWindow& window = kit.view().window();
  activate(window);
  kit.click(kit.find("sourceSwitch"));
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  EXPECT_EQ(focusIn(window).name, "(nothing)") << "a click gives no control the keyboard";
  press(kit, Qt::Key_Return);
  press(kit, Qt::Key_Enter);
  EXPECT_TRUE(kit.f.engine.writes.empty()) << "Return is no shortcut for the confirm button";
  EXPECT_TRUE(kit.f.state->pendingSwitch());
}

TEST(CardAccessView, EveryControlOfTheCardTakesTheKeyboardInOrderWithItsRing) {
  for (const ColorScheme scheme : test::kSchemes) {
    SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
    CardViewKit kit(scheme);
    brokenGithub(kit);
    kit.f.asks.waiting = {};
    kit.open("github");
    QQuickWindow& window = kit.view().window();
    kit.fitWindow();
    activate(window);
    kit.item("revealFailing")->forceActiveFocus(Qt::TabFocusReason);
    std::vector<std::string> order;
    for (int stop = 0; stop < 30; ++stop) {
      const Focus focus = focusIn(window);
      if (!order.empty() && focus.name == order.front()) {
        break;
      }
      EXPECT_TRUE(focus.ringShows) << focus.name;
      // A screen reader hears one element with the focus: the control, not its row as well.
      EXPECT_EQ(test::focusedAccessibles(window).size(), 1)
          << focus.name << ": " << test::focusedAccessibles(window).join(QStringLiteral(" | ")).toStdString();
      order.push_back(focus.name);
      press(kit, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<std::string>{
                         "revealFailing", "askAgent", "copyErrors", "compareButton", "markIntendedButton",
                         "differsAskAgent", "everywhereSwitch", "usedByRow:id:Cursor:github", "sourceSwitch",
                         "usedByRow:id:Code:github", "sourceSwitch", "toolSwitch", "foldRow", "foldButton",
                         "foldRow", "foldButton", "action:Check again", "action:Pin", "action:Hide"}));

    // The menu key opens a used-by row's file menu where the row is; Escape gives the keyboard back.
    kit.item("usedByRow:id:Code:github")->forceActiveFocus(Qt::TabFocusReason);
    press(kit, Qt::Key_Menu);
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      return test::findAccessible(window.contentItem(), QAccessible::MenuItem,
                                  QStringLiteral("Show in File Manager")) != nullptr;
    }));
    kit.view().saveShot(QStringLiteral("card-row-menu-by-keyboard"));
    press(kit, Qt::Key_Escape);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return focusIn(window).name == "usedByRow:id:Code:github"; }))
        << focusIn(window).name;

    // Space on "Check again" starts a check, which disables it: the keyboard moves on to "Pin".
    kit.item("action:Check again")->forceActiveFocus(Qt::TabFocusReason);
    press(kit, Qt::Key_Space);
    EXPECT_EQ(kit.f.engine.refreshRequests.size(), 1u);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return focusIn(window).name == "action:Pin"; }))
        << focusIn(window).name;

    // Space on a fold opens it; Return on a copy button copies.
    kit.item("unusedFold")->findChild<QQuickItem*>(QStringLiteral("foldRow"))->forceActiveFocus();
    press(kit, Qt::Key_Space);
    EXPECT_TRUE(kit.presenter->card().folds().unusedTools);
    kit.item("copyErrors")->forceActiveFocus();
    press(kit, Qt::Key_Return);
    EXPECT_EQ(kit.f.clipboard.texts.size(), 1u);
    kit.fitWindow();
    kit.view().saveShot(QStringLiteral("card-focus"));
  }
}

// A used-by row's path copied from its menu, or by a screen reader's action, says "Copied" for a
// moment while the row has the keyboard, as the settings' paths do: the description a screen reader
// says of the focused control as it changes, the row's name unchanged.
TEST(CardAccessView, ACopiedPathSaysCopied) {
  for (const bool byMenu : {true, false}) {
    SCOPED_TRACE(byMenu ? "its menu's Copy Path" : "a screen reader's Copy Path");
    test::ScreenReaderListener listening;
    CardViewKit kit;
    kit.f.engine.groupList = {
        GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy)};
    kit.open("github");
    QQuickWindow& window = kit.view().window();
    activate(window);
    QQuickItem* row = kit.item("usedByRow:id:Code:github");
    ASSERT_NE(row, nullptr);
    row->forceActiveFocus(Qt::TabFocusReason);
    const QString name = test::accessibleOf(row)->text(QAccessible::Name);
    const qsizetype from = listening.told().size();
    if (byMenu) {
      press(kit, Qt::Key_F10, Qt::ShiftModifier);
      QQuickItem* copy = nullptr;
      ASSERT_TRUE(ViewHarness::waitFor([&] {
        copy = test::findAccessible(window.contentItem(), QAccessible::MenuItem, QStringLiteral("Copy Path"));
        return copy != nullptr;
      }));
      press(kit, Qt::Key_Down);
      ASSERT_EQ(window.activeFocusItem(), copy);
      press(kit, Qt::Key_Return);
    } else {
      ASSERT_TRUE(test::doAccessibleAction(row, QStringLiteral("Copy Path")));
    }
    EXPECT_EQ(kit.f.clipboard.texts, std::vector<std::string>{"/home/u/.Code.json"});
    ASSERT_TRUE(ViewHarness::waitFor([&] { return window.activeFocusItem() == row; }));
    const QString heard = QStringLiteral("description ") + QString::number(QAccessible::Button) +
                          QLatin1Char('|') + name + QStringLiteral(" = Copied");
    EXPECT_TRUE(ViewHarness::waitFor([&] { return listening.told().mid(from).contains(heard); }))
        << listening.told().mid(from).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(test::accessibleOf(row)->text(QAccessible::Name), name);
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      return test::accessibleOf(row)->text(QAccessible::Description).isEmpty();
    })) << "the word goes after a moment";
  }
}

TEST(CardAccessView, AControlThatGoesWithTheKeyboardHandsItOn) {
  // Undo of the marked differences: the line goes with its link as the differences are flagged
  // again, and the keyboard goes on as Tab would take it.
  CardViewKit kit;
  kit.f.engine.groupList = {GroupBuilder("stripe", HealthState::healthy)
                                .source("Code", HealthState::healthy)
                                .source("Cursor", HealthState::healthy)
                                .acknowledged("Cursor")};
  kit.open("stripe");
  QQuickWindow& window = kit.view().window();
  activate(window);
  kit.item("undoIntended")->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_EQ(focusIn(window).name, "undoIntended");
  press(kit, Qt::Key_Space);
  ASSERT_EQ(kit.f.engine.intended, (std::vector<std::pair<bool, std::string>>{{false, "stripe"}}));
  kit.f.engine.groupList = {GroupBuilder("stripe", HealthState::healthy)
                                .source("Code", HealthState::healthy)
                                .source("Cursor", HealthState::healthy)
                                .differ("Cursor", "npx stripe-mcp --live")};
  kit.f.engine.publish();
  kit.settle();
  ASSERT_FALSE(kit.shows("markedLine"));
  // The next control in the Tab order from where the line was: the first row of "Used by".
  EXPECT_TRUE(ViewHarness::waitFor([&] { return focusIn(window).name == "usedByRow:id:Cursor:stripe"; }))
      << "the keyboard is at " << focusIn(window).name;
  EXPECT_TRUE(focusIn(window).ringShows);
}

// The card turning to another server (the arrows moved the selection) while one of its controls
// has the keyboard: the control lets it go as the rows change, and no control of the other
// server's card takes it, however its controls fill the places of those that went. The panel
// takes the keyboard back; a key that meets the card meanwhile presses nothing of the other server.
TEST(CardAccessView, TheCardOfAnotherServerTakesNoKeyboardFromTheOneBefore) {
  const struct {
    const char* name;
    const char* focused; ///< the control of alpha's card with the keyboard, in the open fold
  } cases[] = {{"the fold of hidden tools", "foldRow"},
               {"its Show all button", "foldButton"},
               {"the switch of the tool inside", "toolSwitch"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScreenReaderListener listening;
    CardViewKit kit;
    kit.f.engine.groupList = {GroupBuilder("alpha", HealthState::healthy)
                                  .source("Code", HealthState::healthy)
                                  .source("Codex", HealthState::healthy)
                                  .tools({"echo", "add"}),
                              GroupBuilder("beta", HealthState::healthy)
                                  .source("Code", HealthState::healthy)
                                  .tools({"echo", "add"})};
    for (auto& group : kit.f.engine.groupList) {
      for (auto& source : group.sources) {
        source.canSwitch = true;
      }
    }
    kit.f.engine.hiddenByGroup["alpha"] = {{"id:Code:alpha", {"echo"}}, {"id:Codex:alpha", {"echo"}}};
    kit.f.asks.waiting = {agentAsk("B", "beta", AgentAsk::Action::hideTool, kit.f.now)};
    kit.open("alpha");
    QQuickWindow& window = kit.view().window();
    activate(window);
    kit.bridge->toggleFold(QStringLiteral("hiddenTools"));
    kit.settle();
    QQuickItem* fold = kit.item("hiddenFold");
    QQuickItem* control = std::string(c.focused) == "toolSwitch"
                              ? kit.item("toolRow:echo")->findChild<QQuickItem*>(QStringLiteral("toolSwitch"))
                              : fold->findChild<QQuickItem*>(QString::fromLatin1(c.focused));
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible());
    control->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_EQ(window.activeFocusItem(), control);
    const qsizetype from = listening.focusAnnounced().size();

    kit.f.state->setSelectedName(std::string("beta"));
    kit.settle();
    ASSERT_TRUE(kit.shows("askYes"));
    QTest::qWait(50);
    kit.settle();
    EXPECT_EQ(focusIn(window).name, "(nothing)");
    EXPECT_EQ(listening.focusAnnounced().mid(from), QStringList())
        << listening.focusAnnounced().mid(from).join(QLatin1Char('\n')).toStdString();
    // A Return that reaches the card now answers nothing.
    press(kit, Qt::Key_Return);
    EXPECT_EQ(kit.f.asks.waiting.size(), 1u);
    EXPECT_FALSE(kit.f.state->pendingSwitch().has_value());
  }
}

// "+2 more" opened by the keyboard is "Show less", heard expanded, with the tools it shows below
// itself: Tab goes on to them, the first shown first, and Shift+Tab comes back to the row.
TEST(CardAccessView, TheToolsShowMoreShowsItsToolsAfterItselfWhereTabGoesNext) {
  test::ScreenReaderListener listening;
  CardViewKit kit;
  kit.f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                                .source("Code", HealthState::healthy)
                                .tools({"search_code", "create_issue", "list_pulls", "get_file", "merge_pull",
                                        "fork_repo", "star_repo"})};
  kit.f.engine.groupList[0].sources[0].canSwitch = true;
  kit.f.engine.hiddenByGroup["github"] = {{"id:Code:github", {}}};
  kit.open("github");
  kit.fitWindow();
  QQuickWindow& window = kit.view().window();
  activate(window);
  QQuickItem* more = kit.item("moreTools");
  more->forceActiveFocus(Qt::TabFocusReason);
  const qsizetype from = listening.statesChanged().size();
  press(kit, Qt::Key_Return);
  ASSERT_EQ(CardViewKit::text(more, "title"), "Show less");
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return listening.statesChanged().mid(from).contains(
        QStringLiteral("expanded 1 ") + QString::number(QAccessible::Button) + QStringLiteral("|Show less"));
  })) << listening.statesChanged().mid(from).join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(focusIn(window).name, "moreTools");
  // The tools it shows stand below it, in order.
  const auto top = [&](const char* row) {
    QQuickItem* item = kit.item(row);
    return item != nullptr ? item->mapToScene(QPointF(0, 0)).y() : -1.0;
  };
  EXPECT_LT(top("toolRow:merge_pull"), top("moreTools"));
  EXPECT_GT(top("toolRow:fork_repo"), top("moreTools"));
  EXPECT_GT(top("toolRow:star_repo"), top("toolRow:fork_repo"));
  EXPECT_EQ(kit.texts("toolName"),
            (std::vector<std::string>{"search_code", "create_issue", "list_pulls", "get_file", "merge_pull",
                                      "fork_repo", "star_repo"}));

  const auto rowOfFocus = [&] {
    QQuickItem* focused = window.activeFocusItem();
    return focused != nullptr && focused->parentItem() != nullptr ? focused->parentItem()->objectName()
                                                                  : QString();
  };
  press(kit, Qt::Key_Tab);
  EXPECT_EQ(rowOfFocus(), QStringLiteral("toolRow:fork_repo"));
  kit.view().saveShot(QStringLiteral("card-tools-show-less"));
  press(kit, Qt::Key_Tab);
  EXPECT_EQ(rowOfFocus(), QStringLiteral("toolRow:star_repo"));
  press(kit, Qt::Key_Backtab, Qt::ShiftModifier);
  press(kit, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focusIn(window).name, "moreTools");
  // Folded again, the keyboard stays on the row, now "+2 more".
  press(kit, Qt::Key_Space);
  EXPECT_EQ(CardViewKit::text(more, "title"), "+2 more");
  EXPECT_EQ(focusIn(window).name, "moreTools");
}

/// Shows the window as the desktop does: on screen and in front.
class ShowingActivation final : public WindowActivation {
public:
  void activate(QWindow& window, const std::string&) override {
    window.show();
    window.requestActivate();
  }
};

/// The ask window itself over a panel state on fakes.
struct AskWindowKit {
  explicit AskWindowKit(int asks) {
    UiSetup::installInto(engine);
    f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                              .source("Code", HealthState::healthy)
                              .tools({"search_code"}),
                          GroupBuilder("docs", HealthState::healthy).source("Cursor", HealthState::healthy)};
    for (int n = 0; n < asks; ++n) {
      f.asks.waiting.push_back(agentAsk("A" + std::to_string(n), n % 2 == 0 ? "docs" : "github",
                                        AgentAsk::Action::turnOff, f.now - std::chrono::minutes(5 + n)));
    }
    f.make();
    presenter = std::make_unique<AskPresenter>(
        AskPresenter::Services{f.loop, *f.state, "/home/u", [this] { return f.now; }});
    window = std::make_unique<AskWindowController>(engine, *presenter, activation);
  }
  void settle() {
    for (int round = 0; round < 4; ++round) {
      f.settle();
      QCoreApplication::processEvents();
    }
  }
  void show() {
    window->show("");
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
    settle();
  }
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->window(), static_cast<Qt::Key>(key), modifiers);
    settle();
  }
  Focus focus() { return focusIn(*window->window()); }

  test::PanelFixture f;
  QQmlEngine engine;
  ShowingActivation activation;
  std::unique_ptr<AskPresenter> presenter;
  std::unique_ptr<AskWindowController> window;
};

TEST(CardAccessView, TheAskWindowGoesByKeyboardAsTheSettingsWindowDoes) {
  // An answered ask's row and the preview go while a screen reader listens.
  test::ScreenReaderListener listening;
  AskWindowKit kit(2);
  kit.show();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.focus().name == "askYes"; }))
      << "the first control has the keyboard as the window comes forward: " << kit.focus().name;
  std::vector<std::string> order;
  for (int stop = 0; stop < 5; ++stop) {
    EXPECT_TRUE(kit.focus().ringShows) << kit.focus().name;
    order.push_back(kit.focus().name);
    kit.press(Qt::Key_Tab);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"askYes", "askNo", "askYes", "askNo", "askYes"}));

  // Space on the first No answers it; the keyboard stays, on the next ask.
  ASSERT_EQ(kit.focus().name, "askNo");
  kit.press(Qt::Key_Space);
  EXPECT_EQ(kit.f.asks.noes, std::vector<std::string>{"A0"});
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.focus().name == "askYes"; })) << kit.focus().name;

  // Return on Yes previews the switch, whose first control takes the keyboard; Escape ends the
  // preview, then closes the window.
  kit.press(Qt::Key_Return);
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.focus().name == "exactChange"; })) << kit.focus().name;
  kit.press(Qt::Key_Tab);
  EXPECT_EQ(kit.focus().name, "dismissButton");
  kit.press(Qt::Key_Tab);
  EXPECT_EQ(kit.focus().name, "confirmButton");
  EXPECT_TRUE(kit.focus().ringShows);
  const QString folder = ViewHarness::shotsFolder();
  kit.window->window()->grabWindow().save(folder + QStringLiteral("/ask-window-sheet-focus-light.png"));
  kit.press(Qt::Key_Escape);
  EXPECT_FALSE(kit.f.state->pendingSwitch());
  EXPECT_TRUE(kit.window->isShown());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.focus().name == "askYes"; })) << kit.focus().name;
  EXPECT_TRUE(kit.f.engine.writes.empty());
  kit.press(Qt::Key_Escape);
  EXPECT_FALSE(kit.window->isShown());
  EXPECT_EQ(kit.f.asks.waiting.size(), 1u) << "closing answers nothing";

  // Ctrl+W closes it too.
  kit.show();
  ASSERT_TRUE(kit.window->isShown());
  kit.press(Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(kit.window->isShown());
}

/// The id of the ask whose row holds the item; empty outside one.
std::string askOf(QQuickItem* item) {
  for (QQuickItem* at = item; at != nullptr; at = at->parentItem()) {
    const QVariant fields = at->property("fields");
    if (!fields.isValid()) {
      continue;
    }
    if (auto* object = fields.value<QObject*>()) {
      return object->property("itemId").toString().toStdString();
    }
    return fields.toMap().value(QStringLiteral("itemId")).toString().toStdString();
  }
  return {};
}

// Opened for the newest of six asks (its notification clicked), the window has the keyboard on
// that ask's "Yes", scrolled into sight below the older ones; a preview it leads to and Escape
// bring the keyboard back to that same "Yes".
TEST(CardAccessView, TheAskWindowOpensOnTheAskItWasOpenedForAndComesBackToIt) {
  AskWindowKit kit(6);
  kit.window->showAsk("", "A0");
  ASSERT_TRUE(QTest::qWaitForWindowActive(kit.window->window()));
  kit.settle();
  QQuickWindow& window = *kit.window->window();
  const auto yesOfTheNewest = [&] {
    QQuickItem* focused = window.activeFocusItem();
    return focused != nullptr && focused->objectName() == QStringLiteral("askYes") && askOf(focused) == "A0";
  };
  ASSERT_TRUE(ViewHarness::waitFor(yesOfTheNewest))
      << kit.focus().name << " of " << askOf(window.activeFocusItem());
  const auto inSight = [&] {
    QQuickItem* focused = window.activeFocusItem();
    const QRectF box = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
    return box.top() >= 0 && box.bottom() <= window.height();
  };
  EXPECT_TRUE(ViewHarness::waitFor(inSight)) << "the newest ask's Yes is below the fold";

  kit.press(Qt::Key_Return);
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.focus().name == "exactChange"; })) << kit.focus().name;
  kit.press(Qt::Key_Escape);
  ASSERT_FALSE(kit.f.state->pendingSwitch());
  EXPECT_TRUE(ViewHarness::waitFor(yesOfTheNewest))
      << kit.focus().name << " of " << askOf(window.activeFocusItem());
  EXPECT_TRUE(ViewHarness::waitFor(inSight)) << "back from the preview, the Yes is below the fold";
}

TEST(CardAccessView, TheAskWindowReadsItsDeadlineAndHasAScrollBarOnlyWhenItScrolls) {
  test::activateAccessibility();
  AskWindowKit few(2);
  few.show();
  QQuickWindow& window = *few.window->window();
  expectRows(window, {
                         {QAccessible::Dialog, QStringLiteral("Claude Code asks to turn docs off")},
                         {QAccessible::StaticText, QStringLiteral("Claude Code asks to turn docs off")},
                         {QAccessible::StaticText, QStringLiteral("\u201Cit floods my context\u201D")},
                         {QAccessible::StaticText,
                          QStringLiteral("Asked 5 min ago \u00B7 ends in 23 h if you don't answer")},
                         {QAccessible::Button, QStringLiteral("Yes"), Expect::focusable},
                         {QAccessible::Button, QStringLiteral("No"), Expect::focusable},
                     });
  const std::vector<Spoken> spoken = spokenIn(window);
  EXPECT_TRUE(std::none_of(spoken.begin(), spoken.end(), [](const Spoken& one) {
    return one.role == QAccessible::ScrollBar;
  })) << "nothing to scroll, no scroll bar";
  EXPECT_EQ(test::hiddenWithoutAName(window).join(QLatin1Char('\n')).toStdString(), "");

  // Many asks scroll: the scroll bar is drawn and named, and Tab scrolls the focused ask into view.
  AskWindowKit many(12);
  many.show();
  QQuickWindow& scrolled = *many.window->window();
  expectRows(scrolled, {{QAccessible::ScrollBar, QStringLiteral("Asks")}});
  for (int stop = 0; stop < 23; ++stop) {
    many.press(Qt::Key_Tab);
  }
  QQuickItem* focused = scrolled.activeFocusItem();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->objectName(), QStringLiteral("askNo"));
  const QRectF box = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
  EXPECT_GE(box.top(), 0);
  EXPECT_LE(box.bottom(), scrolled.height()) << "the last ask was scrolled into view";
}

// --- the preview and the ask as a screen reader meets them, and what became of a confirmed switch --

/// Whether a dialog of that name holds the accessible, as a screen reader says it on the way in.
bool insideDialog(QAccessibleInterface* accessible, const QString& name) {
  for (QAccessibleInterface* at = accessible != nullptr ? accessible->parent() : nullptr; at != nullptr;
       at = at->parent()) {
    if (at->role() == QAccessible::Dialog && at->text(QAccessible::Name) == name) {
      return true;
    }
  }
  return false;
}

TEST(CardAccessView, ThePreviewIsADialogOfItsQuestionAndAWriteIsSaidWithTheKeyboardBackOnItsSwitch) {
  test::ScreenReaderListener listening;
  CardViewKit kit;
  githubInTwoAgents(kit);
  kit.f.asks.waiting = {agentAsk("B", "github", AgentAsk::Action::hideTool, kit.f.now)};
  kit.open("github");
  QQuickWindow& window = kit.view().window();
  activate(window);

  // The ask: a dialog of its question, whose buttons say what they answer.
  const QString asked = QStringLiteral("Claude Code asks to hide search_code");
  expectRows(window,
             {{QAccessible::Dialog, asked, Expect::nothing,
               QStringLiteral("\u201Cit floods my context\u201D, Asked just now \u00B7 ends in 24 h if "
                              "you don't answer")},
              {QAccessible::Button, QStringLiteral("Yes"), Expect::nothing,
               asked + QStringLiteral(". See what changes first: nothing is written until you confirm")},
              {QAccessible::Button, QStringLiteral("No"), Expect::nothing,
               asked + QStringLiteral(". Nothing changes; the agent reads that you said no")}});

  // Space on a tool's switch: the keyboard goes into a dialog called by the preview's question.
  QQuickItem* toolSwitch = kit.item("toolRow:create_issue")->childItems().last();
  ASSERT_EQ(toolSwitch->objectName(), QStringLiteral("toolSwitch"));
  toolSwitch->forceActiveFocus(Qt::TabFocusReason);
  press(kit, Qt::Key_Space);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return focusIn(window).name == "changeTick"; }))
      << focusIn(window).name;
  const SwitchSheetView sheet = *modelOf(kit).sheet;
  const QString question = QString::fromStdString(sheet.title);
  expectRows(window, {{QAccessible::Dialog, question, Expect::nothing,
                       QString::fromStdString(sheet.reassurance.value_or(""))}});
  EXPECT_TRUE(insideDialog(QAccessible::queryAccessibleInterface(window.activeFocusItem()), question));

  // Space on the exact change is heard opening it.
  kit.item("exactChange")->forceActiveFocus(Qt::TabFocusReason);
  press(kit, Qt::Key_Space);
  // Named by its title, which says "Hide the exact change" once it is open.
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    return listening.statesChanged().contains(QStringLiteral("expanded 1 43|Hide the exact change"));
  })) << listening.statesChanged().join(QLatin1Char('\n')).toStdString();

  // Return on the confirm button: while the files are written no control of the preview is read
  // out; once written, that is said and the keyboard is back on the switch.
  kit.item("confirmButton")->forceActiveFocus(Qt::TabFocusReason);
  press(kit, Qt::Key_Return);
  ASSERT_EQ(kit.f.engine.writes.size(), 1u);
  const qsizetype heardBefore = listening.focusAnnounced().size();
  kit.f.engine.writes[0].second(SwitchWriter::Outcome{{"/home/u/.claude/settings.json"}, std::nullopt});
  kit.settle();
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return listening.announced().contains(QStringLiteral("Hide create_issue in github: done."));
  })) << listening.announced().join(QLatin1Char('\n')).toStdString();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return window.activeFocusItem() == toolSwitch; }))
      << focusIn(window).name;
  const QString switchSpoken = test::roleAndName(*QAccessible::queryAccessibleInterface(toolSwitch));
  for (const QString& focus : listening.focusAnnounced().mid(heardBefore)) {
    EXPECT_EQ(focus, switchSpoken);
  }

  // A write that fails says why, and the preview stays.
  kit.item("askYes")->forceActiveFocus(Qt::TabFocusReason);
  press(kit, Qt::Key_Space);
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  kit.item("confirmButton")->forceActiveFocus(Qt::TabFocusReason);
  press(kit, Qt::Key_Return);
  ASSERT_EQ(kit.f.engine.writes.size(), 2u);
  kit.f.engine.writes[1].second(
      SwitchWriter::Outcome{{}, SwitchWriter::WriteError::fileChanged("/home/u/.codex/config.toml")});
  kit.settle();
  ASSERT_TRUE(kit.f.state->switchError());
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return listening.announced().contains(QString::fromStdString(*kit.f.state->switchError()));
  })) << listening.announced().join(QLatin1Char('\n')).toStdString();

  // Confirmed again and written: the ask is done, its Yes is gone, and the keyboard goes to the
  // switch of the tool it asked about.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return focusIn(window).name != "(nothing)"; }));
  kit.item("confirmButton")->forceActiveFocus(Qt::TabFocusReason);
  press(kit, Qt::Key_Return);
  ASSERT_EQ(kit.f.engine.writes.size(), 3u);
  kit.f.engine.writes[2].second(SwitchWriter::Outcome{{"/home/u/.claude/settings.json"}, std::nullopt});
  kit.settle();
  EXPECT_EQ(kit.f.asks.done, std::vector<std::string>{"B"});
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return listening.announced().contains(QStringLiteral("Hide search_code in github: done."));
  })) << listening.announced().join(QLatin1Char('\n')).toStdString();
  QQuickItem* askedSwitch = kit.item("toolRow:search_code")->childItems().last();
  EXPECT_TRUE(ViewHarness::waitFor([&] { return window.activeFocusItem() == askedSwitch; }))
      << focusIn(window).name;
}

// Once a confirmed switch is written, the keyboard goes to the switch it flipped, wherever that
// switch went, and a screen reader hears that switch and nothing else take the focus: a tool hidden
// everywhere goes into the fold of hidden tools, which opens; a Yes to an agent's ask to turn the
// server off, where one agent alone can switch it, leaves the keyboard on that agent's switch, not
// on its row.
TEST(CardAccessView, AWrittenSwitchGivesTheKeyboardToTheSwitchItFlippedWhereverItWent) {
  struct Case {
    const char* name;
    bool asked;          ///< an agent asked, and its Yes led to the preview
    const char* flipped; ///< the spoken name of the switch the keyboard lands on
    const char* row;     ///< the object name of that switch's row
  };
  const Case cases[] = {
      {"a tool hidden everywhere", false, "search_code switch", "toolRow:search_code"},
      {"an agent's Yes", true, "Claude Code switch", "usedByRow:id:Code:github"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScreenReaderListener listening;
    CardViewKit kit;
    brokenGithub(kit);
    plansToolsInTwoFiles(kit.f, "the tool");
    if (c.asked) {
      kit.f.asks.waiting = {agentAsk("A", "github", AgentAsk::Action::turnOff, kit.f.now)};
      // Only Claude Code can switch: there is no switch of every agent, only its row's.
      kit.f.engine.groupList[0].sources[1].canSwitch = false;
    }
    kit.open("github");
    QQuickWindow& window = kit.view().window();
    activate(window);
    if (c.asked) {
      kit.item("askYes")->forceActiveFocus(Qt::TabFocusReason);
    } else {
      kit.item("toolRow:search_code")
          ->findChild<QQuickItem*>(QStringLiteral("toolSwitch"))
          ->forceActiveFocus(Qt::TabFocusReason);
    }
    press(kit, Qt::Key_Space);
    ASSERT_TRUE(kit.f.state->pendingSwitch());
    kit.item("confirmButton")->forceActiveFocus(Qt::TabFocusReason);
    press(kit, Qt::Key_Return);
    ASSERT_EQ(kit.f.engine.writes.size(), 1u);
    if (!c.asked) {
      // The engine reads the tool hidden in both agents once the files are written.
      kit.f.engine.hiddenByGroup["github"] = {{"id:Code:github", {"gone_tool", "search_code"}},
                                              {"id:Cursor:github", {"gone_tool", "search_code"}}};
    }
    const qsizetype heardBefore = listening.focusAnnounced().size();
    kit.f.engine.writes[0].second(SwitchWriter::Outcome{{"/home/u/.claude/settings.json"}, std::nullopt});
    kit.settle();
    QQuickItem* landed = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      landed = window.activeFocusItem();
      return landed != nullptr && test::roleAndName(*QAccessible::queryAccessibleInterface(landed))
                                      .endsWith(QLatin1Char('|') + QString::fromLatin1(c.flipped));
    })) << focusIn(window).name;
    EXPECT_TRUE(kit.item(c.row)->isAncestorOf(landed)) << c.row;
    if (!c.asked) {
      EXPECT_TRUE(kit.presenter->card().folds().hiddenTools) << "the fold of hidden tools opened";
    }
    kit.settle();
    const QString switchSpoken = test::roleAndName(*QAccessible::queryAccessibleInterface(landed));
    EXPECT_EQ(listening.focusAnnounced().mid(heardBefore), QStringList{switchSpoken});
  }
}

// With nothing to change, the preview's Close is inside its dialog, whose description says why.
TEST(CardAccessView, NothingToChangeIsADialogThatHoldsItsCloseAndSaysWhy) {
  test::activateAccessibility();
  CardViewKit kit;
  githubInTwoAgents(kit);
  kit.f.engine.planTools = [](const std::string& name, const PanelEngine::IDs&,
                              const std::vector<std::string>& hide, const std::vector<std::string>& show) {
    SwitchPlan plan;
    plan.server = name;
    plan.tools = ToolEdit{hide, show};
    plan.problems = {"Codex's config could not be read."};
    return plan;
  };
  kit.open("github");
  QQuickWindow& window = kit.view().window();
  activate(window);
  kit.item("toolRow:search_code")
      ->findChild<QQuickItem*>(QStringLiteral("toolSwitch"))
      ->forceActiveFocus(Qt::TabFocusReason);
  press(kit, Qt::Key_Space);
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return focusIn(window).name == "dismissButton"; }))
      << focusIn(window).name;
  QAccessibleInterface* close = QAccessible::queryAccessibleInterface(window.activeFocusItem());
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Close"));
  EXPECT_TRUE(insideDialog(close, QStringLiteral("Nothing to change")));
  QAccessibleInterface* dialog = close->parent();
  while (dialog != nullptr && dialog->role() != QAccessible::Dialog) {
    dialog = dialog->parent();
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->text(QAccessible::Description).contains(QStringLiteral("could not be read")))
      << dialog->text(QAccessible::Description).toStdString();
  // Once it is gone, the dialog stands for nothing: the card's rows are read as before.
  press(kit, Qt::Key_Space);
  EXPECT_FALSE(kit.f.state->pendingSwitch());
  EXPECT_EQ(countSpoken(window, QAccessible::Dialog, QStringLiteral("Nothing to change")), 0);
}

TEST(CardAccessView, TheAskWindowSaysAWrittenSwitchAndGoesOnToTheNextAsk) {
  test::ScreenReaderListener listening;
  AskWindowKit kit(2);
  kit.show();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return kit.focus().name == "askYes"; })) << kit.focus().name;
  kit.press(Qt::Key_Space);
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  const std::string said = SwitchSheet::doneText(*kit.f.state->pendingSwitch(), 1);
  QQuickItem* confirm = test::findAccessible(
      kit.window->window()->contentItem(), QAccessible::Button,
      QString::fromStdString(SwitchSheet::confirmTitle(*kit.f.state->pendingSwitch(), 1)));
  ASSERT_NE(confirm, nullptr);
  confirm->forceActiveFocus(Qt::TabFocusReason);
  kit.press(Qt::Key_Return);
  ASSERT_EQ(kit.f.engine.writes.size(), 1u);
  kit.f.engine.writes[0].second(SwitchWriter::Outcome{{"/cfg/github.json"}, std::nullopt});
  kit.settle();
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return listening.announced().contains(QString::fromStdString(said));
  })) << said
      << " in " << listening.announced().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(ViewHarness::waitFor([&] { return kit.focus().name == "askYes"; })) << kit.focus().name;
  EXPECT_EQ(kit.f.state->pendingSwitch(), std::nullopt);
}

} // namespace
} // namespace torvik::card_access_view_test
