// What a screen reader hears of the keyboard in a demo run's panel, where the panel's drawing comes a
// turn of the loop after each change: one arrow brings the keyboard into the list from outside it
// with the row it selects heard alone; an opening is heard as the list of its tab alone, a start
// without a tray too; the footer's menu leads to the settings window without the keyboard coming
// back to its button on the way; and a card's Hide hands the keyboard to "Undo hide" alone.
#include "panel/PanelState.h"
#include "support/AccessibleControls.h"
#include "support/DemoLaunch.h"
#include "support/KeyboardAt.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/app/TorvikApp.h"
#include "ui/card/CardWindow.h"
#include "ui/panel/PanelWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace torvik::test::panel_moves_heard_view_test {
namespace {

/// "<role>|<name>" as `ScreenReaderListener::focusAnnounced` gives it.
QString said(QAccessible::Role role, const QString& name) {
  return QString::number(role) + QLatin1Char('|') + name;
}

/// A demo run with its panel open and active; the offscreen platform has no tray, so the panel
/// opened by itself as torvik started.
struct PanelRun {
  PanelRun() {
    EXPECT_TRUE(ViewHarness::waitFor([&] { return app->panelWindow().content() != nullptr; }));
    app->openPanel();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel()));
    EXPECT_TRUE(ViewHarness::waitFor([&] { return focusedIn(panel()) == QStringLiteral("agentList"); }));
  }
  ~PanelRun() { app->quit(); }

  QQuickWindow& panel() { return *app->panelWindow().window(); }
  QQuickWindow* card() { return app->cardWindow().window(); }
  std::string selected() { return app->panelState().selectedName().value_or(""); }
  /// The Servers tab, its list with the keyboard and the demo's results in.
  void serversShown() {
    press(Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return app->panelState().tab() == PanelTab::servers; }));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedIn(panel()) == QStringLiteral("serverList"); }));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return app->panelState().filter() == PanelFilter::problems; }));
    ASSERT_TRUE(
        ViewHarness::waitFor([&] { return panel().activeFocusItem()->property("count").toInt() > 3; }));
  }
  /// The selected server's row as a screen reader says it.
  QString selectedRowSaid() {
    QQuickItem* row = nullptr;
    const QString name = QStringLiteral("serverRow:") + QString::fromStdString(selected());
    EXPECT_TRUE(
        ViewHarness::waitFor([&] { return (row = shownNamed(panel().contentItem(), name)) != nullptr; }));
    return row != nullptr ? roleAndName(*accessibleOf(row)) : QString();
  }

  TempHome home;
  std::unique_ptr<TorvikApp> app = std::make_unique<TorvikApp>(demoLaunch(home));
};

/// What was heard taking the keyboard since `from`, one a line, once at least one move came and the
/// moves settled.
std::string movesSince(const ScreenReaderListener& listening, qsizetype from) {
  EXPECT_TRUE(ViewHarness::waitFor([&] { return listening.focusAnnounced().size() > from; }));
  QTest::qWait(150);
  return listening.focusAnnounced().mid(from).join(QLatin1Char('\n')).toStdString();
}

// One arrow pressed on the tab strip (with no row selected, then with one) or on a footer button
// brings the keyboard to the list, on the row it selects: that row alone is heard, not first the row
// selected before, which the list would say as it took the keyboard.
TEST(PanelMovesHeardView, OneArrowIntoTheListIsHeardAsTheRowItSelects) {
  ScreenReaderListener listening;
  PanelRun run;
  run.serversShown();
  const struct {
    const char* way;
    const char* control;
  } ways[] = {{"the tab strip", "segment0"},
              {"the tab strip again", "segment0"},
              {"a footer button", "searchButton"}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    QQuickItem* control = shownNamed(run.panel().contentItem(), QString::fromLatin1(way.control));
    ASSERT_NE(control, nullptr);
    control->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(
        ViewHarness::waitFor([&] { return focusedIn(run.panel()) == QString::fromLatin1(way.control); }));
    const std::string before = run.selected();
    const qsizetype from = listening.focusAnnounced().size();
    press(Qt::Key_Down);
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      return focusedIn(run.panel()) == QStringLiteral("serverList") && run.selected() != before;
    })) << focusedIn(run.panel()).toStdString();
    EXPECT_EQ(movesSince(listening, from), run.selectedRowSaid().toStdString());
  }
}

// The panel opened again is heard as the Agents list it opens on, alone: not first the Servers list
// it closed on, which the opening turns away from.
TEST(PanelMovesHeardView, AnOpeningIsHeardAsTheListOfItsTabAlone) {
  ScreenReaderListener listening;
  PanelRun run;
  run.serversShown();
  run.app->panelWindow().close();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !run.panel().isVisible(); }));
  const qsizetype from = listening.focusAnnounced().size();
  run.app->openPanel();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&run.panel()));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedIn(run.panel()) == QStringLiteral("agentList"); }));
  EXPECT_EQ(movesSince(listening, from), said(QAccessible::List, QStringLiteral("Agent list")).toStdString());
}

// Without a tray the panel opens by itself as torvik starts, on the Agents list, which is heard
// alone: not first the footer's line, where the keyboard went while the list had no rows yet.
TEST(PanelMovesHeardView, AStartWithoutATrayIsHeardAsTheAgentListAlone) {
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    ScreenReaderListener listening;
    TempHome home;
    auto app = std::make_unique<TorvikApp>(demoLaunch(home));
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      QQuickWindow* panel = app->panelWindow().window();
      return app->panelWindow().isShown() && focusedIn(*panel) == QStringLiteral("agentList");
    }));
    EXPECT_EQ(movesSince(listening, 0), said(QAccessible::List, QStringLiteral("Agent list")).toStdString());
    app->quit();
  }
}

// Settings… of the footer's menu opens the settings window, where the keyboard goes: it does not
// come back to the menu's button on the way, and the panel closes.
TEST(PanelMovesHeardView, TheFootersMenuLeadsToTheSettingsWindowWithoutComingBack) {
  ScreenReaderListener listening;
  PanelRun run;
  QQuickItem* button = shownNamed(run.panel().contentItem(), QStringLiteral("appMenuButton"));
  ASSERT_NE(button, nullptr);
  button->forceActiveFocus(Qt::TabFocusReason);
  press(Qt::Key_Return);
  ASSERT_TRUE(
      ViewHarness::waitFor([&] { return focusedIn(run.panel()) == QStringLiteral("appMenu:settings"); }));
  const qsizetype from = listening.focusAnnounced().size();
  press(Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !run.app->panelWindow().isShown(); }));
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return listening.focusAnnounced().mid(from).contains(
        said(QAccessible::PageTab, QStringLiteral("General")));
  })) << listening.focusAnnounced().mid(from).join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(listening.focusAnnounced().mid(from).contains(
      said(QAccessible::Button, QStringLiteral("Settings and Quit"))))
      << listening.focusAnnounced().mid(from).join(QLatin1Char('\n')).toStdString();
}

// The Hide of a card, pressed by keyboard, hides its server and the card with it: the keyboard goes
// to the "Undo hide" of that server, heard alone, not first to the hidden server's going row.
TEST(PanelMovesHeardView, ACardsHideHandsTheKeyboardToUndoHideAlone) {
  ScreenReaderListener listening;
  PanelRun run;
  run.serversShown();
  press(Qt::Key_Down);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !run.selected().empty(); }));
  const QString server = QString::fromStdString(run.selected());
  press(Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return run.app->cardWindow().isShown(); }));
  run.panel().requestActivate();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return keyboardWindow() == &run.panel(); }));
  for (int i = 0;
       i < 60 && !(keyboardWindow() == run.card() && focusedIn(*run.card()) == QStringLiteral("action:Hide"));
       ++i) {
    press(Qt::Key_Tab);
  }
  ASSERT_EQ(keyboardWindow(), run.card());
  ASSERT_EQ(focusedIn(*run.card()), QStringLiteral("action:Hide"));
  const qsizetype from = listening.focusAnnounced().size();
  press(Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !run.app->cardWindow().isShown(); }));
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    return keyboardWindow() == &run.panel() && focusedIn(run.panel()) == QStringLiteral("undoHide");
  })) << focusedIn(run.panel()).toStdString();
  EXPECT_EQ(movesSince(listening, from),
            said(QAccessible::Button, QStringLiteral("Undo hide ") + server).toStdString());
}

} // namespace
} // namespace torvik::test::panel_moves_heard_view_test
