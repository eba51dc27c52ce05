// The panel's menus as a user meets them: the footer's application menu opens at the pointer and
// grows away from it, clear of the footer's buttons, a double click on its button chooses nothing, its key
// equivalents show and work while it is open; the status line's tip stays off its menu; a sub-menu is a
// window of its own beside its menu, over none of its items, with the screen's room, and goes by keyboard; a
// press outside a menu only closes it; a menu opened by a key gives its first item the keyboard and is called
// by what it is for; the keys walk a menu whose every item offers a screen reader its press first; a menu is
// as wide as its widest item up to its room, and opaque in every look.
#include "support/AccessibleControls.h"
#include "support/PanelHarness.h"
#include "ui/base/MenuWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlContext>
#include <QScreen>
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

TEST(PanelMenusView, TheAppMenuGrowsAwayFromThePointerClearOfTheFootersButtonsAndADoubleClickChoosesNothing) {
  for (const ColorScheme scheme : kSchemes) {
    AppMenuPanel panel(scheme);
    const QPoint pointer = panel.clickButton();
    ASSERT_TRUE(ViewHarness::waitFor([&] { return panel.isOpen(); }));
    // In the panel's bottom right corner the menu lies above and left of the pointer, its corner
    // level with the pointer at the button's top edge, inside the window, with no item under the
    // pointer and over none of the footer's buttons.
    const QRectF button = rectIn(panel.view->item(QStringLiteral("appMenuButton")), panel.view->frame());
    QRectF box;
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      box = panel.box();
      return box.height() > 60 && std::abs(box.right() - pointer.x()) <= 1 &&
             std::abs(box.bottom() - button.top()) <= 1;
    })) << "menu at "
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height() << ", pointer at "
        << pointer.x() << "," << pointer.y() << ", button's top at " << button.top();
    EXPECT_FALSE(box.toAlignedRect().contains(pointer));
    for (const char* name : {"attentionToggle", "searchButton", "checkButton", "appMenuButton"}) {
      QQuickItem* control = panel.view->item(QString::fromLatin1(name));
      ASSERT_NE(control, nullptr) << name;
      EXPECT_FALSE(box.adjusted(0, 0, 0, -1).intersects(rectIn(control, panel.view->frame()))) << name;
    }
    EXPECT_TRUE(QRectF(QPointF(0, 0), panel.view->window().size()).contains(box));
    panel.view->saveShot(QStringLiteral("panel-app-menu"));

    // The second click of a double click, and a press a few points off its corner on the menu,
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
  QQuickItem* tip = nullptr;
  EXPECT_FALSE(ViewHarness::waitFor(
      [&] {
        tip = toolTipTextNow(*panel.view);
        return tip != nullptr;
      },
      std::max(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 600) + 300))
      << textOf(tip).toStdString();
  QTest::mouseClick(&panel.view->window(), Qt::LeftButton, Qt::NoModifier,
                    (panel.box().bottomRight() - QPointF(3, 3)).toPoint());
  EXPECT_EQ(panel.chosen, QStringList{QStringLiteral("quit")});
}

TEST(PanelMenusView, TheStatusLinesTipNeverLiesOverItsOwnMenu) {
  DemoPanel demo;
  demo.problemCount = 2;
  auto view = panelHarness(demo, ColorScheme::Light);
  QQuickItem* status = view->item(QStringLiteral("statusElement"));
  QObject* menu = view->frame()->findChild<QObject*>(QStringLiteral("statusMenu"));
  ASSERT_NE(menu, nullptr);
  const QPoint on = rectIn(status, view->frame()).center().toPoint();
  const QPoint off = rectIn(view->item(QStringLiteral("tiles")), view->frame()).center().toPoint();
  const int tipDelay = 600; // PlainToolTip's

  // Resting on the line shows its tip.
  QTest::mouseMove(&view->window(), on);
  QQuickItem* tip = shownToolTipText(*view);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(textOf(tip), QStringLiteral("All servers checked\nChecked just now"));

  // A right click opens the menu: the tip goes, and stays away while the pointer rests there.
  QTest::mouseClick(&view->window(), Qt::RightButton, Qt::NoModifier, on);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return menu->property("opened").toBool(); }));
  EXPECT_FALSE(ViewHarness::waitFor([&] { return toolTipTextNow(*view) != nullptr; }, tipDelay + 400));
  view->saveShot(QStringLiteral("panel-status-menu"));
  QTest::keyClick(&view->window(), Qt::Key_Escape);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !menu->property("visible").toBool(); }));

  // Once the pointer has left and come back, the tip shows again.
  QTest::mouseMove(&view->window(), off);
  QTest::mouseMove(&view->window(), on);
  EXPECT_NE(shownToolTipText(*view), nullptr);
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
  // Opened by a key, the menu's first item has the keyboard at once.
  const struct {
    Qt::Key key;
    const char* focused;
  } steps[] = {{Qt::Key_unknown, "appMenu:settings"},
               {Qt::Key_Down, "appMenu:whatsNew"},
               {Qt::Key_Down, "appMenu:quit"},
               {Qt::Key_Up, "appMenu:whatsNew"}};
  for (const auto& step : steps) {
    if (step.key != Qt::Key_unknown) {
      QTest::keyClick(&panel.view->window(), step.key);
    }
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

// Each item the keys reach is heard taking the focus once: as the menu opens on its first item, and
// as Down and Up move on.
TEST(PanelMenusView, EachItemTheKeysReachIsHeardOnce) {
  ScreenReaderListener listening;
  AppMenuPanel panel;
  panel.view->item(QStringLiteral("appMenuButton"))->forceActiveFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  const struct {
    Qt::Key key;
    const char* heard;
  } steps[] = {{Qt::Key_Return, "Settings\u2026"},
               {Qt::Key_Down, "What's New in torvik"},
               {Qt::Key_Up, "Settings\u2026"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.heard);
    const qsizetype from = listening.focusAnnounced().size();
    QTest::keyClick(&panel.view->window(), step.key);
    const QStringList once = {QString::number(QAccessible::MenuItem) + QLatin1Char('|') +
                              QString::fromUtf8(step.heard)};
    EXPECT_TRUE(ViewHarness::waitFor([&] { return listening.focusAnnounced().size() > from; }));
    QTest::qWait(100);
    EXPECT_EQ(listening.focusAnnounced().mid(from), once)
        << listening.focusAnnounced().mid(from).join(QLatin1Char('\n')).toStdString();
  }
}

// A menu opened by a key (the menu key on a list's selected row, Return on the menu button) gives
// its first item that can be chosen the keyboard at once, as the desktop's menus do, and a screen
// reader hears the menu called by what it is for, with nothing nameless in it (the style's scroll
// indicator was one in every menu).
TEST(PanelMenusView, AMenuOpenedByAKeyGivesItsFirstItemTheKeyboardAndIsCalledByWhatItIsFor) {
  activateAccessibility();
  const struct {
    const char* name;
    const char* tab;
    const char* control; ///< the item that has the keyboard when the key is pressed
    Qt::Key key;
    const char* calledBy; ///< the menu's name
  } cases[] = {
      {"a server row's", "servers", "serverList", Qt::Key_Menu, "figma"},
      {"an agent's", "agents", "agentList", Qt::Key_Menu, "Claude Code"},
      {"the application menu", "servers", "appMenuButton", Qt::Key_Return, "torvik"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DemoPanel demo;
    demo.problemCount = 2;
    demo.bridge().setAppMenu({[] {
                                return QVariantList{
                                    QVariantMap{{QStringLiteral("id"), QStringLiteral("settings")},
                                                {QStringLiteral("title"), QStringLiteral("Settings\u2026")},
                                                {QStringLiteral("enabled"), true}}};
                              },
                              [](const QString&) {}});
    demo.base().tab = c.tab;
    // The row the list's keys have reached.
    if (demo.base().tab == "agents") {
      demo.base().selectedAgent = "Code";
    } else {
      demo.base().selectedName = "figma";
    }
    demo.publish();
    auto view = panelHarness(demo, ColorScheme::Light);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view->window()));
    QQuickItem* control = view->item(QString::fromLatin1(c.control));
    control->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&view->window(), c.key);

    QQuickItem* focused = nullptr;
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      focused = view->window().activeFocusItem();
      return focused != nullptr && focused->inherits("QQuickMenuItem");
    })) << "the keyboard is at "
        << (focused != nullptr ? focused->objectName().toStdString() : std::string("nothing"));
    auto* menu = focused->property("menu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    QQuickItem* first = nullptr;
    for (int i = 0; i < menu->property("count").toInt() && first == nullptr; ++i) {
      QQuickItem* item = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
      if (item != nullptr && item->inherits("QQuickMenuItem") && item->isEnabled() && item->height() > 0) {
        first = item;
      }
    }
    EXPECT_EQ(focused, first) << textOf(focused).toStdString();
    EXPECT_TRUE(accessibleOf(focused)->state().focused);

    QQuickItem* box = menu->property("contentItem").value<QQuickItem*>()->parentItem();
    QAccessibleInterface* heard = accessibleOf(box);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->role(), QAccessible::PopupMenu);
    EXPECT_EQ(heard->text(QAccessible::Name), QString::fromUtf8(c.calledBy));
    EXPECT_EQ(shownWithoutANameUnder(box).join(QLatin1Char('\n')).toStdString(), "");
    QTest::keyClick(&view->window(), Qt::Key_Escape);
    EXPECT_TRUE(ViewHarness::waitFor([&] { return !menu->property("visible").toBool(); }));
  }
}

/// An agent whose two config files have long paths, on the Agents tab (and, when asked, another
/// agent below it): a right click on its header opens its menu there, with the sub-menus that list
/// the files, each a window of its own beside the menu.
struct TwoFileAgent {
  static inline const std::string kWide = "/home/ana/.work/projects/shop-frontend/.mcp.json";
  static inline const std::string kWider =
      "/home/ana/.work/clients/northwind/warehouse-inventory-service/settings/.mcp.json";

  explicit TwoFileAgent(ColorScheme scheme = ColorScheme::Light, bool anotherAgent = false)
      : demo(groups(anotherAgent)) {
    // A desktop's controls follow the pointer (the offscreen platform's do not): resting on an
    // item that opens a sub-menu opens it.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    demo.base().tab = "agents";
    demo.publish();
    view = panelHarness(demo, scheme);
    // Under a tray at the top right: the panel at the screen's right edge.
    const QRect screen = view->window().screen()->availableGeometry();
    view->window().setPosition(screen.x() + screen.width() - view->window().width(), screen.y());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view->window()));
    row = view->item(QStringLiteral("agentRow:Cursor"));
    header = row != nullptr ? row->findChild<QQuickItem*>(QStringLiteral("agentHeader")) : nullptr;
  }
  static std::vector<ServerGroup> groups(bool anotherAgent) {
    ServerGroup first = group("alpha", HealthState::healthy, 1, "Cursor");
    first.sources[0].path = kWide;
    ServerGroup second = group("beta", HealthState::healthy, 1, "Cursor");
    second.sources[0].path = kWider;
    std::vector<ServerGroup> all{first, second};
    if (anotherAgent) {
      ServerGroup third = group("gamma", HealthState::healthy, 1, "Windsurf");
      third.sources[0].path = "/home/ana/.codeium/windsurf/mcp_config.json";
      all.push_back(third);
    }
    return all;
  }
  /// Right-clicks the header at `x` points from its left edge and waits for the menu.
  QObject* rightClick(qreal x) {
    const QPoint at = header->mapToScene(QPointF(x, header->height() / 2)).toPoint();
    QTest::mouseMove(&view->window(), at);
    QTest::mouseClick(&view->window(), Qt::RightButton, Qt::NoModifier, at);
    QObject* menu = nullptr;
    EXPECT_TRUE(ViewHarness::waitFor([&] {
      menu = row->findChild<QObject*>(QStringLiteral("agentMenu"));
      return menu != nullptr && menu->property("opened").toBool();
    }));
    return menu;
  }
  /// The window of the sub-menu of that object name, and the menu inside it.
  static QQuickWindow* subWindow(QObject* menu, const char* name) {
    return menu->findChild<QQuickWindow*>(QString::fromLatin1(name));
  }
  static QObject* subMenu(QQuickWindow* window) { return window->property("menu").value<QObject*>(); }
  /// The item of `menu` that opens the sub-menu in `window`.
  static QQuickItem* opener(QObject* menu, QQuickWindow* window) {
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
      QQuickItem* item = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
      if (item != nullptr && item->property("windowSubMenu").value<QObject*>() == window) {
        return item;
      }
    }
    return nullptr;
  }
  /// A menu's box on the screen, as drawn.
  static QRectF screenBox(QObject* menu) {
    QQuickItem* frame = menu->property("contentItem").value<QQuickItem*>()->parentItem();
    return QRectF(frame->mapToGlobal(QPointF(0, 0)), frame->size());
  }
  static QRectF screenBox(QQuickItem* item) { return QRectF(item->mapToGlobal(QPointF(0, 0)), item->size()); }
  /// Saves the panel with the sub-menu's window where the screen shows it beside the panel.
  void saveShot(QQuickWindow& sub, const QString& name) {
    const QRect panel = view->window().geometry();
    const QRect both = panel.united(sub.geometry());
    const qreal ratio = view->window().devicePixelRatio();
    QImage picture((both.size() * ratio), QImage::Format_ARGB32);
    picture.fill(QColor(0x2e, 0x6b, 0x4f));
    QPainter painter(&picture);
    for (QQuickWindow* window : {&view->window(), &sub}) {
      const QPoint at = (window->geometry().topLeft() - both.topLeft()) * ratio;
      painter.drawImage(at, window->grabWindow());
    }
    painter.end();
    picture.save(
        ViewHarness::shotsFolder() + QLatin1Char('/') + name +
        (view->scheme() == ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
  }

  ~TwoFileAgent() {
    view.reset();
    QGuiApplication::styleHints()->setUseHoverEffects(hoverEffects);
  }

  const bool hoverEffects = QGuiApplication::styleHints()->useHoverEffects();
  DemoPanel demo;
  std::unique_ptr<ViewHarness> view;
  QQuickItem* row = nullptr;
  QQuickItem* header = nullptr;
};

// A sub-menu is a window of its own beside its menu, on the screen rather than inside the panel's
// window: as wide as its titles where the screen has the room beside the menu (cut in the middle
// past it), over none of the menu's items, level with its item. Resting on the item opens it; a
// click there chooses nothing; a file's item shows that file and closes the menus.
TEST(PanelMenusView, ASubMenuIsAWindowBesideItsMenuWithTheRoomOfTheScreen) {
  struct Case {
    const char* name;
    qreal at; ///< where on the header the right click is, from its left edge
  };
  const Case cases[] = {
      {"at the left of the row", 20},
      {"in the middle of the row", 150},
      {"at the right of the row, where the menu grows left", 330},
  };
  for (const ColorScheme scheme : kSchemes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (scheme == ColorScheme::Dark ? ", dark" : ", light"));
      TwoFileAgent agent(scheme);
      QObject* menu = agent.rightClick(c.at);
      ASSERT_NE(menu, nullptr);
      for (const char* name : {"showMenu", "openMenu"}) {
        SCOPED_TRACE(name);
        QQuickWindow* window = TwoFileAgent::subWindow(menu, name);
        ASSERT_NE(window, nullptr);
        QObject* sub = TwoFileAgent::subMenu(window);
        QQuickItem* item = TwoFileAgent::opener(menu, window);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(accessibleOf(item)->state().hasPopup);
        const QPoint on =
            agent.header->window()->mapFromGlobal(TwoFileAgent::screenBox(item).center()).toPoint();
        // Resting on the item opens its sub-menu; a click there chooses nothing in it.
        QTest::mouseMove(&agent.view->window(), on);
        ASSERT_TRUE(
            ViewHarness::waitFor([&] { return window->isVisible() && sub->property("opened").toBool(); }));
        QTest::mouseClick(&agent.view->window(), Qt::LeftButton, Qt::NoModifier, on);
        QCoreApplication::processEvents();
        EXPECT_TRUE(agent.demo.opened().isEmpty())
            << agent.demo.opened().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(agent.demo.bridge().paths()->confirmOpen().isEmpty());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->transientParent(), &agent.view->window());
        // Drawn in its menu's look, though its window was made apart from the panel's.
        const auto baseOf = [](QObject* of) {
          return of->property("palette").value<QObject*>()->property("base").value<QColor>();
        };
        EXPECT_EQ(baseOf(sub), baseOf(menu));
        EXPECT_EQ(window->color(), baseOf(menu));

        // Beside its menu, level with its item, on the screen, over none of the menu's items, and
        // as wide as its titles up to the room the screen has there.
        const QRectF parentBox = TwoFileAgent::screenBox(menu);
        const QRectF itemBox = TwoFileAgent::screenBox(item);
        ASSERT_TRUE(ViewHarness::waitFor([&] { return window->width() > 100; }));
        const QRectF subBox = window->geometry();
        const QRect screen = window->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(window->geometry()));
        EXPECT_FALSE(subBox.intersects(parentBox.adjusted(1, 1, -1, -1)))
            << "sub-menu " << subBox.x() << "+" << subBox.width() << ", menu " << parentBox.x() << "+"
            << parentBox.width();
        EXPECT_TRUE(subBox.top() < itemBox.bottom() && subBox.bottom() > itemBox.top());
        const int room = MenuWindow::roomBeside(parentBox.toAlignedRect(),
                                                qCeil(sub->property("naturalWidth").toReal()), screen);
        EXPECT_NEAR(window->width(), std::min<qreal>(sub->property("naturalWidth").toReal(), room), 1);
        agent.saveShot(*window, QStringLiteral("agents-submenu-") + QString::fromLatin1(name).left(4) +
                                    QLatin1Char('-') + QString::number(c.at));
        QMetaObject::invokeMethod(sub, "close");
        ASSERT_TRUE(ViewHarness::waitFor([&] { return !window->isVisible(); }));
        EXPECT_TRUE(menu->property("opened").toBool()) << "its menu stays";
      }
    }
  }
}

TEST(PanelMenusView, AFileInASubMenuIsShownAndTheMenusClose) {
  TwoFileAgent agent;
  QObject* menu = agent.rightClick(90);
  ASSERT_NE(menu, nullptr);
  // Short titles make a menu narrower than the fixed 200 points menus used to have.
  EXPECT_LT(menu->property("width").toReal(), 200);
  QQuickWindow* window = TwoFileAgent::subWindow(menu, "showMenu");
  ASSERT_NE(window, nullptr);
  QTest::mouseMove(&agent.view->window(),
                   agent.view->window()
                       .mapFromGlobal(TwoFileAgent::screenBox(TwoFileAgent::opener(menu, window)).center())
                       .toPoint());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return window->isVisible() && window->width() > 100; }));
  agent.saveShot(*window, QStringLiteral("agents-menu-long-paths"));

  QQuickItem* widerTitle = nullptr;
  for (QQuickItem* title : textItemsUnder(window->contentItem())) {
    if (title->objectName() == QStringLiteral("menuItemText") &&
        textOf(title).endsWith(QStringLiteral("settings/.mcp.json"))) {
      widerTitle = title;
    }
  }
  ASSERT_TRUE(widerTitle);
  // A path wider than the room is cut in the middle, which keeps its file name.
  EXPECT_EQ(widerTitle->property("elide").toInt(), Qt::ElideMiddle);

  // The second file's item shows the second file, and both menus close.
  QTest::mouseClick(
      window, Qt::LeftButton, Qt::NoModifier,
      widerTitle->mapToScene(QPointF(widerTitle->width() / 2, widerTitle->height() / 2)).toPoint());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !agent.demo.opened().isEmpty(); }));
  EXPECT_EQ(agent.demo.opened(),
            QStringList{QStringLiteral("show:") + QString::fromStdString(TwoFileAgent::kWider)});
  EXPECT_TRUE(
      ViewHarness::waitFor([&] { return !menu->property("visible").toBool() && !window->isVisible(); }));
}

TEST(PanelMenusView, ASubMenuGoesByKeyboardRightOrReturnInLeftOrEscapeOut) {
  TwoFileAgent agent;
  QObject* menu = agent.rightClick(150);
  ASSERT_NE(menu, nullptr);
  QQuickWindow& window = agent.view->window();
  QQuickWindow* show = TwoFileAgent::subWindow(menu, "showMenu");
  QQuickWindow* open = TwoFileAgent::subWindow(menu, "openMenu");
  ASSERT_TRUE(show != nullptr && open != nullptr);
  const auto current = [](QQuickWindow* w) {
    return TwoFileAgent::subMenu(w)->property("currentIndex").toInt();
  };
  // The keyboard's item, in whichever window of the application has the keyboard.
  const auto focusedText = [&] {
    QWindow* focusWindow = QGuiApplication::focusWindow();
    auto* quick = qobject_cast<QQuickWindow*>(focusWindow);
    QQuickItem* focused = quick != nullptr ? quick->activeFocusItem() : nullptr;
    return focused != nullptr ? focused->property("text").toString() : QString();
  };
  // Down to "Show in File Manager", the first item.
  QTest::keyClick(&window, Qt::Key_Down);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return focusedText() == QStringLiteral("Show in File Manager"); }))
      << focusedText().toStdString();

  // Right opens its sub-menu with the first file's item focused; Left goes back to the item.
  QTest::keyClick(&window, Qt::Key_Right);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return show->isVisible(); }));
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return current(show) == 0 && focusedText() == QStringLiteral("~/.work/projects/shop-frontend/.mcp.json");
  })) << focusedText().toStdString();
  QTest::keyClick(show, Qt::Key_Left);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !show->isVisible(); }));
  EXPECT_TRUE(menu->property("opened").toBool());
  EXPECT_TRUE(ViewHarness::waitFor([&] { return focusedText() == QStringLiteral("Show in File Manager"); }))
      << focusedText().toStdString();

  // Return opens it too; Escape goes back to the item, and again closes the menu.
  QTest::keyClick(&window, Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return show->isVisible() && current(show) == 0; }));
  QTest::keyClick(show, Qt::Key_Escape);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !show->isVisible(); }));
  EXPECT_TRUE(menu->property("opened").toBool());
  EXPECT_TRUE(ViewHarness::waitFor([&] { return focusedText() == QStringLiteral("Show in File Manager"); }));

  // "Open Config": the second file's item, by keyboard, asks before opening that file.
  for (int i = 0; i < 4 && focusedText() != QStringLiteral("Open Config"); ++i) {
    QTest::keyClick(&window, Qt::Key_Down);
  }
  ASSERT_EQ(focusedText(), QStringLiteral("Open Config"));
  QTest::keyClick(&window, Qt::Key_Right);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return open->isVisible() && current(open) == 0; }));
  QTest::keyClick(open, Qt::Key_Down);
  QTest::keyClick(open, Qt::Key_Return);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !agent.demo.bridge().paths()->confirmOpen().isEmpty(); }));
  EXPECT_EQ(agent.demo.bridge().paths()->confirmOpen().value(QStringLiteral("path")).toString().toStdString(),
            TwoFileAgent::kWider);
  EXPECT_TRUE(agent.demo.opened().isEmpty()) << "nothing opens before the user says so";
  EXPECT_TRUE(
      ViewHarness::waitFor([&] { return !open->isVisible() && !menu->property("visible").toBool(); }));
}

// A press outside an open menu closes it and does nothing else: what lies under the press (another
// agent's row, a server's row) does not take it, whichever menu was open, a sub-menu's window too.
TEST(PanelMenusView, APressOutsideAnOpenMenuOnlyClosesIt) {
  struct Case {
    const char* name;
    bool subMenu; ///< with the file sub-menu's window open beside the agent's menu
  };
  for (const Case& c : {Case{"an agent's menu", false}, Case{"an agent's menu and its sub-menu", true}}) {
    SCOPED_TRACE(c.name);
    TwoFileAgent agent(ColorScheme::Light, true);
    QQuickItem* other = agent.view->item(QStringLiteral("agentRow:Windsurf"));
    ASSERT_NE(other, nullptr);
    QObject* menu = agent.rightClick(330);
    ASSERT_NE(menu, nullptr);
    QQuickWindow* window = TwoFileAgent::subWindow(menu, "showMenu");
    if (c.subMenu) {
      QTest::mouseMove(
          &agent.view->window(),
          agent.view->window()
              .mapFromGlobal(TwoFileAgent::screenBox(TwoFileAgent::opener(menu, window)).center())
              .toPoint());
      ASSERT_TRUE(ViewHarness::waitFor([&] { return window->isVisible(); }));
    }
    // Just beside the menus, over the other agent's header.
    const QRectF menus =
        TwoFileAgent::screenBox(menu).united(c.subMenu ? QRectF(window->geometry()) : QRectF());
    QQuickItem* otherHeader = other->findChild<QQuickItem*>(QStringLiteral("agentHeader"));
    const QRectF otherBox = TwoFileAgent::screenBox(otherHeader);
    QPointF at(menus.left() - 4, otherBox.center().y());
    if (at.x() < otherBox.left() + 4) {
      at.setX(menus.right() + 4);
    }
    ASSERT_TRUE(otherBox.contains(at) && !menus.contains(at));
    const QStringList before = agent.demo.log();
    const QPoint local = agent.view->window().mapFromGlobal(at).toPoint();
    QTest::mouseMove(&agent.view->window(), local);
    QTest::mouseClick(&agent.view->window(), Qt::LeftButton, Qt::NoModifier, local);
    EXPECT_TRUE(
        ViewHarness::waitFor([&] { return !menu->property("visible").toBool() && !window->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(agent.demo.log(), before) << "the press acted on what lay under it";
  }

  // The footer's menu too: a press on a server's row closes it, and selects nothing.
  AppMenuPanel panel;
  panel.clickButton();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return panel.isOpen(); }));
  const QStringList before = panel.demo.log();
  QQuickItem* serverRow = panel.view->item(QStringLiteral("serverList"));
  const QPoint on = rectIn(serverRow, panel.view->frame()).topLeft().toPoint() + QPoint(60, 40);
  QTest::mouseClick(&panel.view->window(), Qt::LeftButton, Qt::NoModifier, on);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return !panel.isOpen(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(panel.demo.log(), before);
  EXPECT_TRUE(panel.chosen.isEmpty());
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
