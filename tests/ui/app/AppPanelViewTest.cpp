// The application's own panel window in a demo run: it shows the real panel view over the panel
// state, opening, closing and clicks reach that state, and the footer's menu button shows the
// application menu inside the panel.
#include "panel/PanelState.h"
#include "support/DemoLaunch.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/app/TorvikApp.h"
#include "ui/card/CardWindow.h"
#include "ui/panel/PanelWindow.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace torvik::test::app_panel_view_test {
namespace {

/// The first item under `root` named `name`.
QQuickItem* findNamed(QQuickItem* root, const QString& name) {
  for (QQuickItem* child : root->childItems()) {
    if (child->isVisible() && child->objectName() == name) {
      return child;
    }
    if (QQuickItem* found = findNamed(child, name)) {
      return found;
    }
  }
  return nullptr;
}

/// The first item under `root` whose text is `text`.
QQuickItem* findText(QQuickItem* root, const QString& text) {
  for (QQuickItem* child : root->childItems()) {
    if (child->isVisible() && child->property("text").toString() == text) {
      return child;
    }
    if (QQuickItem* found = findText(child, text)) {
      return found;
    }
  }
  return nullptr;
}

/// The shown items of the footer's application menu, top to bottom: "title" (a separator
/// "---"), with " (off)" added to a disabled item.
QStringList appMenuEntries(QQuickItem* root) {
  std::vector<QQuickItem*> items;
  const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
      if (child->isVisible() && child->objectName().startsWith(QStringLiteral("appMenu:"))) {
        items.push_back(child);
      }
      collect(child);
    }
  };
  collect(root);
  std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) {
    return a->mapToScene(QPointF(0, 0)).y() < b->mapToScene(QPointF(0, 0)).y();
  });
  QStringList entries;
  for (QQuickItem* item : items) {
    const bool separator = item->objectName() == QStringLiteral("appMenu:separator");
    entries.append((separator ? QStringLiteral("---") : item->property("text").toString()) +
                   (item->isEnabled() ? QString() : QStringLiteral(" (off)")));
  }
  return entries;
}

/// A click at a point of the item (its middle by default), the pointer moved there first as a
/// user's is; returns that point in the window.
QPoint click(QQuickItem* item, std::optional<QPointF> point = std::nullopt) {
  const QPoint at =
      item->mapToScene(point.value_or(QPointF(item->width() / 2, item->height() / 2))).toPoint();
  QTest::mouseMove(item->window(), at);
  QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, at);
  return at;
}

/// The colour an item's palette gives its text in the item's present state.
QColor textColour(QQuickItem* item) {
  const QObject* palette = item->property("palette").value<QObject*>();
  return palette ? palette->property("text").value<QColor>() : QColor();
}

/// The shown top-level window of that title.
QWindow* shownWindow(const QString& title) {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible() && window->title() == title) {
      return window;
    }
  }
  return nullptr;
}

TEST(AppPanelView, TheDemoRunsPanelWindowShowsThePanelOverItsState) {
  TempHome home;
  TorvikApp app(demoLaunch(home));

  app.openPanel();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return app.panelWindow().content() != nullptr; }));
  QQuickItem* content = app.panelWindow().content();
  EXPECT_NE(content->property("panel").value<QObject*>(), nullptr);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return app.panelState().isPanelOpen(); }));

  // The demo's servers arrive through the engine and are drawn.
  ASSERT_TRUE(
      ViewHarness::waitFor([&] { return findText(content, QStringLiteral("Claude Desktop")) != nullptr; }));
  EXPECT_NE(findText(content, QStringLiteral("Servers in use")), nullptr);

  // A click on the Servers tab reaches the state, and the view follows it.
  ASSERT_NE(findText(content, QStringLiteral("Servers")), nullptr);
  QMetaObject::invokeMethod(content->property("panel").value<QObject*>(), "perform",
                            Q_ARG(QString, QStringLiteral("setTab")),
                            Q_ARG(QString, QStringLiteral("servers")));
  EXPECT_EQ(app.panelState().tab(), PanelTab::servers);
  EXPECT_TRUE(ViewHarness::waitFor(
      [&] { return findNamed(content, QStringLiteral("sectionHeader:Needs you")) != nullptr; }));

  QDir().mkpath(ViewHarness::shotsFolder());
  app.panelWindow().window()->grabWindow().save(ViewHarness::shotsFolder() +
                                                QStringLiteral("/app-panel-demo.png"));

  app.panelWindow().close();
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !app.panelState().isPanelOpen(); }));
  app.quit();
}

TEST(AppPanelView, TheFootersMenuButtonShowsTheAppMenuInsideThePanelThatStaysOpen) {
  TempHome home;
  TorvikApp app(demoLaunch(home));
  app.openPanel();
  QQuickWindow* window = app.panelWindow().window();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QQuickItem* content = app.panelWindow().content();
  ASSERT_TRUE(content);
  QQuickItem* button = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor(
      [&] { return (button = findNamed(content, QStringLiteral("appMenuButton"))) != nullptr; }));
  auto* menu = content->findChild<QObject*>(QStringLiteral("appMenu"));
  ASSERT_TRUE(menu);
  const auto menuOpen = [&] { return menu->property("opened").toBool(); };

  // Once the panel has slid into place: the tray icon's items, in the panel's own window, which
  // keeps the focus and stays open. The tests' executable has no version, so it has no release
  // notes.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return content->y() == 0; }));
  const QPoint pointer = click(button, QPointF(6, 8));
  ASSERT_TRUE(ViewHarness::waitFor(menuOpen));
  EXPECT_EQ(appMenuEntries(window->contentItem()),
            (QStringList{QStringLiteral("Settings\u2026"), QStringLiteral("What's New in torvik (off)"),
                         QStringLiteral("---"), QStringLiteral("Quit torvik")}));
  EXPECT_EQ(QGuiApplication::focusWindow(), window);
  EXPECT_TRUE(app.panelWindow().isShown());
  auto* popup = menu->property("contentItem").value<QQuickItem*>();
  ASSERT_TRUE(popup);
  // At the pointer and inside the panel: the panel's corner leaves no room below or to the right,
  // so the menu grows up and to the left from the pointer, up from the button's top, over none of
  // the footer's buttons. The menu keeps that corner once its items are laid out, which a busy
  // machine may draw a frame later.
  const double buttonTop = button->mapToScene(QPointF(0, 0)).y();
  QRectF box;
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    box = popup->parentItem()->mapRectToScene(
        QRectF(0, 0, popup->parentItem()->width(), popup->parentItem()->height()));
    return QRectF(QPointF(0, 0), window->size()).contains(box) && !box.toAlignedRect().contains(pointer) &&
           std::abs(box.right() - pointer.x()) <= 1 && std::abs(box.bottom() - buttonTop) <= 1;
  })) << "menu at "
      << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << ", pointer at "
      << pointer.x() << "," << pointer.y() << ", the button's top at " << buttonTop;
  // The item without an action looks it.
  QQuickItem* whatsNew = findNamed(window->contentItem(), QStringLiteral("appMenu:whatsNew"));
  QQuickItem* quit = findNamed(window->contentItem(), QStringLiteral("appMenu:quit"));
  ASSERT_TRUE(whatsNew && quit);
  EXPECT_NE(textColour(whatsNew), textColour(quit));

  // Escape closes the menu alone.
  QTest::keyClick(window, Qt::Key_Escape);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !menuOpen(); }));
  EXPECT_TRUE(app.panelWindow().isShown());
  EXPECT_EQ(QGuiApplication::focusWindow(), window);

  // Settings… opens the settings window, which takes the focus from the panel.
  click(button);
  ASSERT_TRUE(ViewHarness::waitFor(menuOpen));
  QQuickItem* settings = findNamed(window->contentItem(), QStringLiteral("appMenu:settings"));
  ASSERT_TRUE(settings);
  QDir().mkpath(ViewHarness::shotsFolder());
  window->grabWindow().save(ViewHarness::shotsFolder() + QStringLiteral("/app-panel-footer-menu.png"));
  click(settings);
  EXPECT_TRUE(
      ViewHarness::waitFor([&] { return shownWindow(QStringLiteral("torvik Settings")) != nullptr; }));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !menuOpen(); }));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !app.panelWindow().isShown(); }));
  app.quit();
}

TEST(AppPanelView, EscapeClosesOneLayerAtATimeAfterARowsMenuClosedEitherWay) {
  for (const bool choose : {false, true}) {
    SCOPED_TRACE(choose ? "an item chosen" : "closed with Escape");
    TempHome home;
    TorvikApp app(demoLaunch(home));
    app.openPanel();
    QQuickWindow* window = app.panelWindow().window();
    ASSERT_TRUE(ViewHarness::waitFor([&] { return app.panelWindow().content() != nullptr; }));
    QQuickItem* content = app.panelWindow().content();
    // The opening, and the end of the demo's first check, set the panel's tab and filter; the
    // test's own choice comes after both.
    ASSERT_TRUE(ViewHarness::waitFor(
        [&] { return app.panelState().isPanelOpen() && !app.panelState().isChecking(); }, 30000));
    QMetaObject::invokeMethod(content->property("panel").value<QObject*>(), "perform",
                              Q_ARG(QString, QStringLiteral("setTab")),
                              Q_ARG(QString, QStringLiteral("servers")));
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      return findNamed(content, QStringLiteral("serverRow:figma")) != nullptr && content->y() == 0;
    }));
    // The card of a server, open beside the panel, which keeps the keyboard (a window system never
    // gives it to the card; the offscreen platform gives it to every window it shows).
    QMetaObject::invokeMethod(content->property("panel").value<QObject*>(), "perform",
                              Q_ARG(QString, QStringLiteral("select")),
                              Q_ARG(QString, QStringLiteral("stripe")));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return app.cardWindow().isShown(); }));
    window->requestActivate();
    ASSERT_TRUE(ViewHarness::waitFor([&] { return QGuiApplication::focusWindow() == window; }));

    // A row's menu, closed by choosing an item or with Escape.
    QQuickItem* figma = findNamed(content, QStringLiteral("serverRow:figma"));
    ASSERT_NE(figma, nullptr);
    const QPoint at = figma->mapToScene(QPointF(figma->width() / 2, figma->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, at);
    const auto pinItem = [&] { return findNamed(window->contentItem(), QStringLiteral("menu:togglePin")); };
    ASSERT_TRUE(ViewHarness::waitFor([&] { return pinItem() != nullptr; }));
    if (choose) {
      // A press within a double click's time of the opening chooses nothing.
      QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
      QQuickItem* pin = nullptr;
      ASSERT_TRUE(ViewHarness::waitFor([&] { return (pin = pinItem()) != nullptr; }));
      click(pin);
      EXPECT_TRUE(ViewHarness::waitFor([&] { return app.panelState().isPinned("figma"); }));
    } else {
      QTest::keyClick(window, Qt::Key_Escape);
    }
    ASSERT_TRUE(ViewHarness::waitFor(
        [&] { return findNamed(window->contentItem(), QStringLiteral("menu:togglePin")) == nullptr; }));
    EXPECT_TRUE(app.cardWindow().isShown());

    // Then Escape closes the card alone, and the next one the panel.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return !app.cardWindow().isShown(); }));
    QTest::qWait(PanelWindow::kFadeOutMs * 2);
    EXPECT_TRUE(app.panelWindow().isShown());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return !app.panelWindow().isShown(); }));
    EXPECT_TRUE(ViewHarness::waitFor([&] { return !window->isVisible(); }));
    app.quit();
  }
}

} // namespace
} // namespace torvik::test::app_panel_view_test
