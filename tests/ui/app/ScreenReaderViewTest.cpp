// The panel and the card of a demo run as a screen reader uses them: it activates a control with
// its first action, and every control that takes a click takes that action and does what the
// click does, in the menus the controls open too; and views taken down while a screen reader
// listens (a tab turned, an agent folded, a card closed, rows filtered out, the panel closed) are
// not read once they are going.
#include "panel/PanelState.h"
#include "support/AccessibleControls.h"
#include "support/DemoLaunch.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/app/TorvikApp.h"
#include "ui/card/CardWindow.h"
#include "ui/panel/PanelWindow.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace torvik::test::screen_reader_view_test {
namespace {

/// Every clickable control of the window that a screen reader cannot activate, one a line.
std::string unreachable(QQuickWindow& window) {
  QCoreApplication::processEvents();
  return clicksWithoutAnAction(window).join(QLatin1Char('\n')).toStdString();
}

/// Waits for the shown accessible of that role and name in the window.
QQuickItem* waitForAccessible(QQuickWindow& window, QAccessible::Role role, const QString& name) {
  QQuickItem* control = nullptr;
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return (control = findAccessible(window.contentItem(), role, name)) != nullptr;
  })) << "nothing shown is named "
      << name.toStdString();
  return control;
}

/// Activates the accessible of that role and name with its first action, as a screen reader does.
void activate(QQuickWindow& window, QAccessible::Role role, const QString& name) {
  QQuickItem* control = waitForAccessible(window, role, name);
  ASSERT_NE(control, nullptr);
  const QStringList actions = actionsOf(control);
  ASSERT_FALSE(actions.isEmpty()) << name.toStdString();
  ASSERT_TRUE(doAccessibleAction(control, actions.first()));
}

/// A demo run with its panel open on the first agent's servers.
struct DemoRun {
  DemoRun() {
    app->openPanel();
    EXPECT_TRUE(ViewHarness::waitFor([&] { return app->panelWindow().content() != nullptr; }));
    // The demo opens on the agents: an agent opens to its servers and config files.
    activate(panel(), QAccessible::Button, QStringLiteral("Claude Desktop"));
  }
  ~DemoRun() { app->quit(); }
  QQuickWindow& panel() { return *app->panelWindow().window(); }

  TempHome home;
  std::unique_ptr<TorvikApp> app = std::make_unique<TorvikApp>(demoLaunch(home));
};

/// The shown item of that name under `root`, in an open popup too; none when none shows.
QQuickItem* shownItem(QQuickItem* root, const QString& name) {
  for (QQuickItem* child : root->childItems()) {
    if (!child->isVisible()) {
      continue;
    }
    if (child->objectName() == name) {
      return child;
    }
    if (QQuickItem* found = shownItem(child, name)) {
      return found;
    }
  }
  return nullptr;
}

bool menuOpen(QQuickWindow& window, const QString& item) {
  return findAccessible(window.contentItem(), QAccessible::MenuItem, item) != nullptr;
}

TEST(ScreenReaderView, EveryClickableControlOfThePanelAndTheCardTakesItsFirstAction) {
  activateAccessibility();
  DemoRun run;
  QQuickWindow& panel = run.panel();
  ASSERT_NE(waitForAccessible(panel, QAccessible::Button, QStringLiteral("stripe,*")), nullptr);
  EXPECT_EQ(unreachable(panel), "");

  // The footer's menu button opens the application's menu.
  activate(panel, QAccessible::Button, QStringLiteral("Settings and Quit"));
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] { return shownItem(panel.contentItem(), QStringLiteral("appMenu:settings")) != nullptr; }));
  EXPECT_EQ(unreachable(panel), "");

  // A server opens its card; the card's title its server's menu; Compare the comparison.
  activate(panel, QAccessible::Button, QStringLiteral("stripe,*"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return run.app->cardWindow().isShown(); }));
  QQuickWindow& card = *run.app->cardWindow().window();
  ASSERT_NE(waitForAccessible(card, QAccessible::Button, QStringLiteral("Compare")), nullptr);
  EXPECT_EQ(unreachable(card), "");
  activate(card, QAccessible::Heading, QStringLiteral("stripe"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return menuOpen(card, QStringLiteral("Pin to top")); }));
  EXPECT_EQ(unreachable(card), "");
  activate(card, QAccessible::Button, QStringLiteral("Compare"));
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    return run.app->cardWindow().content()->property("mode").toString() == QStringLiteral("compare");
  }));
  EXPECT_EQ(unreachable(card), "");

  // The servers, as the reader picks their tab.
  activate(panel, QAccessible::PageTab, QStringLiteral("Servers"));
  ASSERT_NE(waitForAccessible(panel, QAccessible::Button, QStringLiteral("postgres,*")), nullptr);
  EXPECT_EQ(unreachable(panel), "");
}

TEST(ScreenReaderView, ATabAPathsActionAndAMenusItemDoWhatTheirClicksDo) {
  activateAccessibility();
  DemoRun run;
  QQuickWindow& panel = run.panel();

  // A config path's own action, one of its right-click menu's items.
  const QString path = QStringLiteral("~/.config/Claude/claude_desktop_config.json");
  QQuickItem* line = waitForAccessible(panel, QAccessible::Button, path);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(actionsOf(line), (QStringList{QStringLiteral("Show in File Manager"), QStringLiteral("Copy Path"),
                                          QStringLiteral("Open Config")}));
  ASSERT_TRUE(doAccessibleAction(line, QStringLiteral("Copy Path")));
  // In full: a file dialog or an editor the path is pasted into reads no "~".
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QString::fromStdString((run.home.path() / ".config/Claude/claude_desktop_config.json").string()));
  // Open Config asks first; the warning's buttons take the reader's press.
  ASSERT_TRUE(doAccessibleAction(line, QStringLiteral("Open Config")));
  QQuickItem* cancel = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    return (cancel = shownItem(panel.contentItem(), QStringLiteral("confirmCancelButton"))) != nullptr;
  }));
  EXPECT_EQ(unreachable(panel), "");
  ASSERT_TRUE(doAccessibleAction(cancel));
  EXPECT_TRUE(ViewHarness::waitFor(
      [&] { return shownItem(panel.contentItem(), QStringLiteral("confirmCancelButton")) == nullptr; }));

  // The footer's status line copies the problems, as the item of its right-click menu does.
  QQuickItem* status = waitForAccessible(panel, QAccessible::StaticText, QStringLiteral("Checked*"));
  ASSERT_NE(status, nullptr);
  ASSERT_TRUE(doAccessibleAction(status, QStringLiteral("Copy All Problems")));
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("stripe")));

  // The card's title opens the server's menu, whose item does what it says and closes it.
  activate(panel, QAccessible::Button, QStringLiteral("stripe,*"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return run.app->cardWindow().isShown(); }));
  QQuickWindow& card = *run.app->cardWindow().window();
  activate(card, QAccessible::Heading, QStringLiteral("stripe"));
  QQuickItem* pin = waitForAccessible(card, QAccessible::MenuItem, QStringLiteral("Pin to top"));
  ASSERT_NE(pin, nullptr);
  ASSERT_TRUE(doAccessibleAction(pin, QAccessibleActionInterface::pressAction()));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return run.app->panelState().isPinned("stripe"); }));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !menuOpen(card, QStringLiteral("Pin to top")); }));

  // The tabs change the panel's view.
  activate(panel, QAccessible::PageTab, QStringLiteral("Servers"));
  EXPECT_EQ(run.app->panelState().tab(), PanelTab::servers);
  ASSERT_NE(waitForAccessible(panel, QAccessible::Button, QStringLiteral("postgres,*")), nullptr);
  activate(panel, QAccessible::PageTab, QStringLiteral("Agents"));
  EXPECT_EQ(run.app->panelState().tab(), PanelTab::agents);
}

TEST(ScreenReaderView, ViewsTakenDownWhileAScreenReaderListensAreNotReadAsTheyGo) {
  // Each event's element is read as a screen reader's bridge reads it: an element whose item is
  // going, asked then, would read an item that is half destroyed.
  ScreenReaderListener listening;
  DemoRun run;
  QQuickWindow& panel = run.panel();
  ASSERT_NE(waitForAccessible(panel, QAccessible::Button, QStringLiteral("stripe,*")), nullptr);
  PanelState& state = run.app->panelState();

  // The open agent folds: its server rows and config paths go.
  state.toggleAgent("Claude Desktop");
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return findAccessible(panel.contentItem(), QAccessible::Button, QStringLiteral("stripe,*")) == nullptr;
  }));
  // Control-Tab turns the tab, taking the other tab's list down, each way and again.
  for (const PanelTab tab : {PanelTab::servers, PanelTab::agents, PanelTab::servers}) {
    QTest::keyClick(&panel, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return state.tab() == tab; }));
    QCoreApplication::processEvents();
  }
  ASSERT_NE(waitForAccessible(panel, QAccessible::Button, QStringLiteral("postgres,*")), nullptr);
  // A server's card opens, and Escape closes it.
  activate(panel, QAccessible::Button, QStringLiteral("stripe,*"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return run.app->cardWindow().isShown(); }));
  ASSERT_NE(
      waitForAccessible(*run.app->cardWindow().window(), QAccessible::Button, QStringLiteral("Compare")),
      nullptr);
  QTest::keyClick(&panel, Qt::Key_Escape);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !run.app->cardWindow().isShown(); }));
  // Only what needs the user: the other rows go.
  state.pickFilter(PanelFilter::problems);
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return findAccessible(panel.contentItem(), QAccessible::Button, QStringLiteral("github,*")) == nullptr;
  }));
  // The panel closes, and its whole view goes once it is off screen.
  run.app->panelWindow().close();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return run.app->panelWindow().content() == nullptr; }));
  EXPECT_GT(listening.heard(), 0);
}

} // namespace
} // namespace torvik::test::screen_reader_view_test
