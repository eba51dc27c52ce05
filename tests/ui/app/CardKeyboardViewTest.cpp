// The panel and its card in a demo run, walked by the keyboard as a screen reader user walks them:
// the card says whose it is as it opens, the arrows pressed on a control of the card bring the
// keyboard back to the list with the new row heard (never leaving it on a control that now acts on
// another server), and Escape in the card closes it with the keyboard back on the row.
#include "panel/PanelState.h"
#include "support/AccessibleControls.h"
#include "support/DemoLaunch.h"
#include "support/KeyboardAt.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/app/TorvikApp.h"
#include "ui/card/CardWindow.h"
#include "ui/panel/PanelWindow.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace torvik::test::card_keyboard_view_test {
namespace {

struct PanelAndCard {
  PanelAndCard() {
    app->openPanel();
    EXPECT_TRUE(ViewHarness::waitFor([&] { return app->panelWindow().content() != nullptr; }));
    EXPECT_TRUE(QTest::qWaitForWindowActive(&panel()));
    QTest::keyClick(&panel(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return app->panelState().tab() == PanelTab::servers; }));
    EXPECT_TRUE(ViewHarness::waitFor([&] { return focusedIn(panel()) == QStringLiteral("serverList"); }));
    // The demo's servers are listed, once its results are in: one of them is broken, so the open
    // panel turns to what needs the user then, and a row selected before would be dropped.
    EXPECT_TRUE(ViewHarness::waitFor([&] { return app->panelState().filter() == PanelFilter::problems; }));
    EXPECT_TRUE(
        ViewHarness::waitFor([&] { return panel().activeFocusItem()->property("count").toInt() > 3; }));
  }
  ~PanelAndCard() { app->quit(); }

  QQuickWindow& panel() { return *app->panelWindow().window(); }
  QQuickWindow* card() { return app->cardWindow().window(); }
  std::string selected() { return app->panelState().selectedName().value_or(""); }
  /// The panel has the keyboard again, as the window system gives it back after the card showed
  /// (the offscreen platform gives every window it shows the keyboard).
  void panelActive() {
    panel().requestActivate();
    EXPECT_TRUE(ViewHarness::waitFor([&] { return keyboardWindow() == &panel(); }));
  }
  /// "role|name" of the selected server's row as a screen reader says it.
  QString selectedRowSaid() {
    QQuickItem* row = nullptr;
    EXPECT_TRUE(ViewHarness::waitFor([&] { return (row = findRow()) != nullptr; }));
    return row != nullptr ? roleAndName(*accessibleOf(row)) : QString();
  }
  QQuickItem* findRow() {
    return shownNamed(panel().contentItem(),
                      QStringLiteral("serverRow:") + QString::fromStdString(selected()));
  }

  TempHome home;
  std::unique_ptr<TorvikApp> app = std::make_unique<TorvikApp>(demoLaunch(home));
};

/// Waits until what was heard since `from` settles, and gives it.
QStringList focusHeardSince(const ScreenReaderListener& listening, qsizetype from, qsizetype atLeast) {
  EXPECT_TRUE(ViewHarness::waitFor([&] { return listening.focusAnnounced().size() >= from + atLeast; }))
      << listening.focusAnnounced().mid(from).join(QLatin1Char('\n')).toStdString();
  QTest::qWait(100);
  return listening.focusAnnounced().mid(from);
}

TEST(CardKeyboardView, TheArrowsOnACardsControlBringTheKeyboardToTheListAndEscapeToTheRow) {
  ScreenReaderListener listening;
  PanelAndCard run;
  // Down selects the first server, Return opens its card, which says whose it is.
  run.panelActive();
  press(Qt::Key_Down);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !run.selected().empty(); }));
  const std::string first = run.selected();
  press(Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return run.app->cardWindow().isShown(); }));
  run.panelActive();
  EXPECT_EQ(run.card()->title(), QString::fromStdString(first))
      << "the card's window is named for its server";
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return !listening.announced()
                .filter(QStringLiteral("Details of ") + QString::fromStdString(first) + QStringLiteral(": "))
                .isEmpty();
  })) << listening.announced().join(QLatin1Char('\n')).toStdString();

  // Tab walks on into the card, to its "Check again".
  QStringList walked;
  for (int i = 0; i < 60 && !(keyboardWindow() == run.card() &&
                              focusedIn(*run.card()) == QStringLiteral("action:Check again"));
       ++i) {
    press(Qt::Key_Tab);
    QQuickWindow* at = keyboardWindow();
    walked.append(at == nullptr ? QStringLiteral("(no window)") : focusedIn(*at));
  }
  ASSERT_EQ(keyboardWindow(), run.card())
      << "Tab never reached the card: " << walked.join(QLatin1Char(',')).toStdString();
  ASSERT_EQ(focusedIn(*run.card()), QStringLiteral("action:Check again"));

  // Down there: the next server is selected and shown in the card, and the keyboard is on the
  // list, where a screen reader hears that row take the focus, and only that.
  qsizetype from = listening.focusAnnounced().size();
  press(Qt::Key_Down);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return keyboardWindow() == &run.panel(); }));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedIn(run.panel()) == QStringLiteral("serverList"); }))
      << focusedIn(run.panel()).toStdString();
  const std::string second = run.selected();
  EXPECT_NE(second, first);
  EXPECT_TRUE(run.app->cardWindow().isShown());
  EXPECT_TRUE(ViewHarness::waitFor([&] { return run.card()->title() == QString::fromStdString(second); }));
  EXPECT_EQ(focusHeardSince(listening, from, 1), QStringList{run.selectedRowSaid()});
  // No control of the card has the keyboard any more (a Space there would act on the new server):
  // the next key is the list's, and Up goes back.
  EXPECT_EQ(run.card()->activeFocusItem() == nullptr || !run.card()->isActive(), true);
  press(Qt::Key_Up);
  EXPECT_EQ(run.selected(), first);

  // Back in the card, Escape closes it, and the keyboard is back on the list with its row heard.
  for (int i = 0; i < 60 && keyboardWindow() != run.card(); ++i) {
    press(Qt::Key_Tab);
  }
  ASSERT_EQ(keyboardWindow(), run.card());
  from = listening.focusAnnounced().size();
  press(Qt::Key_Escape);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !run.app->cardWindow().isShown(); }));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return keyboardWindow() == &run.panel(); }));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedIn(run.panel()) == QStringLiteral("serverList"); }))
      << focusedIn(run.panel()).toStdString();
  EXPECT_TRUE(run.app->panelWindow().isShown());
  EXPECT_EQ(run.selected(), first);
  EXPECT_EQ(focusHeardSince(listening, from, 1), QStringList{run.selectedRowSaid()});
}

// Control-F on a control of the card opens the panel's search with the keyboard in its field, so
// that what the user types next is the query, as it is from any control of the panel.
TEST(CardKeyboardView, ControlFOnACardsControlGivesTheSearchFieldTheKeyboard) {
  ScreenReaderListener listening;
  PanelAndCard run;
  run.panelActive();
  press(Qt::Key_Down);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !run.selected().empty(); }));
  press(Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return run.app->cardWindow().isShown(); }));
  run.panelActive();
  for (int i = 0;
       i < 60 && !(keyboardWindow() == run.card() && focusedIn(*run.card()) == QStringLiteral("action:Pin"));
       ++i) {
    press(Qt::Key_Tab);
  }
  ASSERT_EQ(focusedIn(*run.card()), QStringLiteral("action:Pin"));

  const qsizetype from = listening.focusAnnounced().size();
  press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return run.app->panelState().isSearchOpen(); }));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return keyboardWindow() == &run.panel(); }));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedIn(run.panel()) == QStringLiteral("searchInput"); }))
      << focusedIn(run.panel()).toStdString();
  EXPECT_EQ(focusHeardSince(listening, from, 1), QStringList{QString::number(QAccessible::EditableText) +
                                                             QStringLiteral("|Search servers or tools")});
  for (const Qt::Key key : {Qt::Key_F, Qt::Key_I, Qt::Key_G}) {
    QTest::keyClick(keyboardWindow(), key);
  }
  EXPECT_TRUE(ViewHarness::waitFor([&] { return run.app->panelState().query() == "fig"; }))
      << run.app->panelState().query();
}

} // namespace
} // namespace torvik::test::card_keyboard_view_test
