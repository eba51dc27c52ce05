// The panel's menus as a user meets them: the footer's application menu opens at the pointer and
// grows away from it, a double click on its button chooses nothing, its key equivalents show and
// work while it is open; a menu is as wide as its widest item up to its window, and opaque in every
// look.
#include "support/AccessibleControls.h"
#include "support/PanelHarness.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::test::panel_menus_view_test {
namespace {

/// A panel whose footer's menu lists the application menu's items and records the chosen ones.
struct AppMenuPanel {
  explicit AppMenuPanel(ColorScheme scheme = ColorScheme::Light) {
    demo.bridge().setAppMenu({[] {
                                const auto item = [](const char* id, const char* title, const char* keys) {
                                  return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                                                     {QStringLiteral("title"), QString::fromUtf8(title)},
                                                     {QStringLiteral("keys"), QString::fromLatin1(keys)},
                                                     {QStringLiteral("sequence"), QString::fromLatin1(keys)},
                                                     {QStringLiteral("enabled"), true}};
                                };
                                return QVariantList{
                                    item("settings", "Settings\u2026", "Ctrl+,"),
                                    item("whatsNew", "What's New in torvik", ""),
                                    QVariantMap{{QStringLiteral("id"), QStringLiteral("separator")}},
                                    item("quit", "Quit torvik", "Ctrl+Q")};
                              },
                              [this](const QString& id) { chosen.append(id); }});
    view = panelHarness(demo, scheme);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view->window()));
    menu = view->frame()->findChild<QObject*>(QStringLiteral("appMenu"));
    EXPECT_NE(menu, nullptr);
  }
  bool isOpen() const { return menu->property("opened").toBool(); }
  /// The open menu's box in the window.
  QRectF box() const {
    auto* popup = menu->property("contentItem").value<QQuickItem*>();
    QQuickItem* frame = popup->parentItem();
    return frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
  }
  /// Clicks the footer's menu button where a user's pointer is, and returns that point.
  QPoint clickButton() {
    QQuickItem* button = view->item(QStringLiteral("appMenuButton"));
    const QPoint at = button->mapToScene(QPointF(6, 8)).toPoint();
    QTest::mouseMove(&view->window(), at);
    QTest::mouseClick(&view->window(), Qt::LeftButton, Qt::NoModifier, at);
    return at;
  }

  DemoPanel demo;
  QStringList chosen;
  std::unique_ptr<ViewHarness> view;
  QObject* menu = nullptr;
};

TEST(PanelMenusView, TheAppMenuGrowsAwayFromThePointerAndADoubleClickChoosesNothing) {
  for (const ColorScheme scheme : kSchemes) {
    AppMenuPanel panel(scheme);
    const QPoint pointer = panel.clickButton();
    ASSERT_TRUE(ViewHarness::waitFor([&] { return panel.isOpen(); }));
    // In the panel's bottom right corner the menu lies above and left of the pointer, its corner
    // there, inside the window, with no item under the pointer.
    QRectF box;
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      box = panel.box();
      return box.height() > 60 && std::abs(box.right() - pointer.x()) <= 1 &&
             std::abs(box.bottom() - pointer.y()) <= 1;
    })) << "menu at "
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << ", pointer at "
        << pointer.x() << "," << pointer.y();
    EXPECT_FALSE(box.toAlignedRect().contains(pointer));
    EXPECT_TRUE(QRectF(QPointF(0, 0), panel.view->window().size()).contains(box));
    panel.view->saveShot(QStringLiteral("panel-app-menu"));

    // The second click of a double click, and a press a few points off it on the menu's corner,
    // belong to the opening click: they choose nothing.
    QTest::mouseClick(&panel.view->window(), Qt::LeftButton, Qt::NoModifier,
                      (box.bottomRight() - QPointF(3, 3)).toPoint());
    EXPECT_TRUE(panel.chosen.isEmpty()) << panel.chosen.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(panel.isOpen());
    QTest::mouseClick(&panel.view->window(), Qt::LeftButton, Qt::NoModifier, pointer);
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    EXPECT_TRUE(panel.chosen.isEmpty()) << panel.chosen.join(QLatin1Char(',')).toStdString();
  }
}

TEST(PanelMenusView, ALaterClickOnTheMenusCornerChoosesItsItemAndNoTipLiesOverIt) {
  AppMenuPanel panel;
  panel.clickButton();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return panel.isOpen(); }));
  // Past a double click's time, and a tip's: the button's tip, put away by the click, stays away.
  QTest::qWait(std::max(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 600) + 300);
  for (QQuickItem* text : textItemsUnder(panel.view->window().contentItem())) {
    EXPECT_FALSE(text->objectName() == QStringLiteral("toolTipText") && text->isVisible())
        << textOf(text).toStdString();
  }
  QTest::mouseClick(&panel.view->window(), Qt::LeftButton, Qt::NoModifier,
                    (panel.box().bottomRight() - QPointF(3, 3)).toPoint());
  EXPECT_EQ(panel.chosen, QStringList{QStringLiteral("quit")});
}

TEST(PanelMenusView, TheAppMenusKeyEquivalentsShowBesideTheirItemsAndWorkWhileItIsOpen) {
  AppMenuPanel panel;
  // Closed, the panel does not take them.
  QTest::keyClick(&panel.view->window(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(panel.chosen.isEmpty());

  panel.clickButton();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return panel.isOpen(); }));
  QStringList keys;
  for (QQuickItem* text : textItemsUnder(panel.view->window().contentItem())) {
    if (text->objectName() == QStringLiteral("menuItemKeys") && text->isVisible()) {
      keys.append(textOf(text));
    }
  }
  EXPECT_EQ(keys, (QStringList{QStringLiteral("Ctrl+,"), QStringLiteral("Ctrl+Q")}));
  QTest::keyClick(&panel.view->window(), Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(panel.chosen, QStringList{QStringLiteral("settings")});
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !panel.isOpen(); }));

  panel.clickButton();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return panel.isOpen(); }));
  QTest::keyClick(&panel.view->window(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(panel.chosen, (QStringList{QStringLiteral("settings"), QStringLiteral("quit")}));
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !panel.isOpen(); }));
}

/// The shown menu item titles of an open menu, as drawn.
QList<QQuickItem*> shownTitles(ViewHarness& view) {
  QList<QQuickItem*> titles;
  for (QQuickItem* text : textItemsUnder(view.window().contentItem())) {
    if (text->objectName() == QStringLiteral("menuItemText") && text->isVisible()) {
      titles.append(text);
    }
  }
  return titles;
}

// The keys walk a menu, over its separator, and every item offers a screen reader its press first,
// as every other control does, then its focus.
TEST(PanelMenusView, TheKeysWalkTheAppMenuAndEachItemsFirstActionIsItsPress) {
  activateAccessibility();
  AppMenuPanel panel;
  QQuickItem* button = panel.view->item(QStringLiteral("appMenuButton"));
  button->forceActiveFocus(Qt::TabFocusReason);
  QTest::keyClick(&panel.view->window(), Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return panel.isOpen(); }));
  const auto focusedItem = [&]() -> QString {
    QQuickItem* focused = panel.view->window().activeFocusItem();
    return focused != nullptr ? focused->objectName() : QString();
  };
  const struct {
    Qt::Key key;
    const char* focused;
  } steps[] = {{Qt::Key_Down, "appMenu:settings"},
               {Qt::Key_Down, "appMenu:whatsNew"},
               {Qt::Key_Down, "appMenu:quit"},
               {Qt::Key_Up, "appMenu:whatsNew"}};
  for (const auto& step : steps) {
    QTest::keyClick(&panel.view->window(), step.key);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedItem() == QString::fromLatin1(step.focused); }))
        << step.focused << " (focus on " << focusedItem().toStdString() << ")";
    QQuickItem* item = panel.view->window().activeFocusItem();
    EXPECT_EQ(actionsOf(item), (QStringList{QAccessibleActionInterface::pressAction(),
                                            QAccessibleActionInterface::setFocusAction()}))
        << step.focused;
    EXPECT_TRUE(accessibleOf(item)->state().focused);
  }
  QTest::keyClick(&panel.view->window(), Qt::Key_Return);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !panel.isOpen(); }));
  EXPECT_EQ(panel.chosen, QStringList{QStringLiteral("whatsNew")});
}

TEST(PanelMenusView, AMenuIsAsWideAsItsWidestItemUpToItsWindowThenCutInTheMiddle) {
  // An agent with two config files: one whose short path is wider than a menu used to be, one
  // wider than the panel.
  const std::string wide = "/home/ana/.work/projects/shop-frontend/.mcp.json";
  const std::string wider =
      "/home/ana/.work/clients/northwind/warehouse-inventory-service/settings/.mcp.json";
  ServerGroup first = group("alpha", HealthState::healthy, 1, "Cursor");
  first.sources[0].path = wide;
  ServerGroup second = group("beta", HealthState::healthy, 1, "Cursor");
  second.sources[0].path = wider;
  DemoPanel demo({first, second});
  demo.base().tab = "agents";
  demo.publish();
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* cursor = view->item(QStringLiteral("agentRow:Cursor"));
  QQuickItem* header = cursor->findChild<QQuickItem*>(QStringLiteral("agentHeader"));
  ASSERT_NE(header, nullptr);
  QTest::mouseClick(&view->window(), Qt::RightButton, Qt::NoModifier,
                    rectIn(header, view->frame()).center().toPoint());
  QObject* menu = nullptr;
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    menu = cursor->findChild<QObject*>(QStringLiteral("agentMenu"));
    return menu != nullptr && menu->property("opened").toBool();
  }));
  // Short titles make a menu narrower than the fixed 200 points menus used to have.
  EXPECT_LT(menu->property("width").toReal(), 200);
  QObject* show = menu->findChild<QObject*>(QStringLiteral("showMenu"));
  ASSERT_NE(show, nullptr);
  QMetaObject::invokeMethod(show, "open");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return show->property("opened").toBool(); }));
  view->saveShot(QStringLiteral("agents-menu-long-paths"));

  const qreal room = view->window().width();
  QQuickItem* wideTitle = nullptr;
  QQuickItem* widerTitle = nullptr;
  for (QQuickItem* title : shownTitles(*view)) {
    if (textOf(title) == QStringLiteral("~/.work/projects/shop-frontend/.mcp.json")) {
      wideTitle = title;
    } else if (textOf(title).endsWith(QStringLiteral("settings/.mcp.json"))) {
      widerTitle = title;
    }
  }
  ASSERT_TRUE(wideTitle && widerTitle);
  // The menu is as wide as the window lets it be; the path that fits shows whole, the other is cut
  // in the middle, which keeps its file name.
  EXPECT_EQ(show->property("width").toReal(), room);
  EXPECT_FALSE(wideTitle->property("truncated").toBool());
  EXPECT_GT(wideTitle->width(), 200);
  EXPECT_TRUE(widerTitle->property("truncated").toBool());
  EXPECT_EQ(widerTitle->property("elide").toInt(), Qt::ElideMiddle);
}

TEST(PanelMenusView, MenusAreOpaqueInEveryLook) {
  for (const char* look : {"light", "dark", "glass", "system"}) {
    SCOPED_TRACE(look);
    DemoPanel demo;
    demo.problemCount = 1;
    ViewHarness view(QStringLiteral("MenuBarPanelView { panel: bridge }"), QSize(380, 560),
                     ColorScheme::Light, [&demo, look](QQmlEngine& engine) {
                       engine.rootContext()->setContextProperty(QStringLiteral("bridge"), &demo.bridge());
                       appearanceOf(engine)->setThemeRaw(QString::fromLatin1(look));
                     });
    QQuickItem* status = view.item(QStringLiteral("statusElement"));
    QTest::mouseClick(&view.window(), Qt::RightButton, Qt::NoModifier,
                      rectIn(status, view.frame()).center().toPoint());
    QQuickItem* background = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      for (QQuickItem* text : textItemsUnder(view.window().contentItem())) {
        if (text->objectName() == QStringLiteral("menuItemText") && text->isVisible()) {
          for (QQuickItem* above = text; above != nullptr && background == nullptr;
               above = above->parentItem()) {
            if (above->inherits("QQuickPopupItem")) {
              background = above->property("background").value<QQuickItem*>();
            }
          }
        }
      }
      return background != nullptr;
    }));
    EXPECT_EQ(background->objectName(), QStringLiteral("menuBackground"));
    EXPECT_EQ(background->property("color").value<QColor>().alpha(), 255);
  }
}

} // namespace
} // namespace torvik::test::panel_menus_view_test
