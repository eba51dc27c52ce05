// The panel's lists as a pointer user meets them: a press of the pointer never shows the focus ring
// of the keyboard (a menu closed by a press outside it, or by a click on one of its items, gives the
// list the keyboard back without it), while a key shows it again; and the Agents list's ring lies
// on the edges where the list clips its rows, so that no strip of a row shows outside it.
#include "support/PanelHarness.h"

#include <QCoreApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::test::panel_pointer_view_test {
namespace {

/// The focus ring drawn for the list of that object name, once it is built.
QQuickItem* ringOf(ViewHarness& view, const QString& list) {
  QQuickItem* found = nullptr;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
      if (QString::fromLatin1(child->metaObject()->className()).startsWith(QStringLiteral("FocusRing"))) {
        auto* target = child->property("target").value<QQuickItem*>();
        if (target != nullptr && target->objectName() == list) {
          found = child;
        }
      }
      walk(child);
    }
  };
  walk(view.window().contentItem());
  return found;
}

bool ringShows(ViewHarness& view, const QString& list) {
  QQuickItem* ring = ringOf(view, list);
  return ring != nullptr && ring->isVisible();
}

QRectF sceneRect(const QQuickItem* item, const QRectF& rect) {
  return item->mapRectToScene(rect);
}

/// A rectangle as "x,y width×height", for the failures' messages.
std::string said(const QRectF& rect) {
  return QStringLiteral("%1,%2 %3x%4")
      .arg(rect.x())
      .arg(rect.y())
      .arg(rect.width())
      .arg(rect.height())
      .toStdString();
}

/// The text item of the shown menu item of that title.
QQuickItem* menuItem(ViewHarness& view, const QString& title) {
  for (QQuickItem* text : textItemsUnder(view.window().contentItem())) {
    if (text->objectName() == QStringLiteral("menuItemText") && text->isVisible() &&
        text->property("text").toString() == title) {
      return text;
    }
  }
  return nullptr;
}

/// The open menu of the panel's window, if one is open.
bool menuOpen(ViewHarness& view) {
  for (QQuickItem* text : textItemsUnder(view.window().contentItem())) {
    if (text->objectName() == QStringLiteral("menuItemText") && text->isVisible()) {
      return true;
    }
  }
  return false;
}

void click(ViewHarness& view, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseMove(&view.window(), at.toPoint());
  QTest::mouseClick(&view.window(), button, Qt::NoModifier, at.toPoint());
}

TEST(PanelPointerView, APressOfThePointerNeverShowsTheListsFocusRingAndAKeyShowsItAgain) {
  enum class Close { pressOutside, clickItem, escape };
  struct Case {
    const char* name;
    const char* tab;
    const char* list;
    const char* row;  ///< the row whose menu opens
    bool arrowsFirst; ///< Down moves the selection first, which shows the ring
    bool byMenuKey;   ///< the menu opens by the menu key, else by a right click on the row
    Close close;
    bool ringAfter;
    const char* shot = nullptr; ///< the picture saved once the menu has closed
  };
  const Case cases[] = {
      {"a server's menu closed by a press outside it", "servers", "serverList", "serverRow:figma", false,
       false, Close::pressOutside, false},
      {"an agent's menu closed by a press outside it", "agents", "agentList", "agentRow:Cursor", false, false,
       Close::pressOutside, false, "panel-agents-menu-closed-by-a-press"},
      {"an agent's menu whose item is clicked", "agents", "agentList", "agentRow:Cursor", false, false,
       Close::clickItem, false},
      {"an agent's menu closed by a press outside it after the arrows showed the ring", "agents", "agentList",
       "agentRow:Cursor", true, false, Close::pressOutside, false},
      {"an agent's menu opened by a right click, closed by Escape", "agents", "agentList", "agentRow:Cursor",
       false, false, Close::escape, true},
      {"the selected agent's menu by the menu key, closed by Escape", "agents", "agentList", "", true, true,
       Close::escape, true},
  };
  for (const ColorScheme scheme : kSchemes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (scheme == ColorScheme::Dark ? ", dark" : ", light"));
      DemoPanel demo;
      demo.base().tab = c.tab;
      demo.publish();
      auto view = panelHarness(demo, scheme);
      ASSERT_TRUE(QTest::qWaitForWindowActive(&view->window()));
      const QString list = QString::fromLatin1(c.list);
      ASSERT_TRUE(ViewHarness::waitFor([&] {
        QQuickItem* focused = view->window().activeFocusItem();
        return focused != nullptr && focused->objectName() == list;
      })) << "the list has the keyboard as the panel opens";
      EXPECT_FALSE(ringShows(*view, list)) << "without the ring";
      if (c.arrowsFirst) {
        QTest::keyClick(&view->window(), Qt::Key_Down);
        ASSERT_TRUE(ViewHarness::waitFor([&] { return ringShows(*view, list); }));
      }

      if (c.byMenuKey) {
        QTest::keyClick(&view->window(), Qt::Key_Menu);
      } else {
        QQuickItem* row = view->item(QString::fromLatin1(c.row));
        QQuickItem* header = row->findChild<QQuickItem*>(QStringLiteral("agentHeader"));
        QQuickItem* target = header != nullptr ? header : row;
        click(*view, target->mapToScene(QPointF(40, target->height() / 2)), Qt::RightButton);
      }
      ASSERT_TRUE(ViewHarness::waitFor([&] { return menuOpen(*view); })) << "the menu opens";

      switch (c.close) {
      case Close::pressOutside:
        // On the overview's tiles, above the list and away from the menu.
        click(*view, view->item(QStringLiteral("tiles"))->mapToScene(QPointF(20, 20)));
        break;
      case Close::clickItem: {
        QQuickItem* copy = menuItem(*view, QStringLiteral("Copy Path"));
        ASSERT_NE(copy, nullptr);
        // Past the second click of a double click, which a menu takes as part of its opening.
        QObject* menu =
            view->item(QString::fromLatin1(c.row))->findChild<QObject*>(QStringLiteral("agentMenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(ViewHarness::waitFor([&] { return !menu->property("guarding").toBool(); }));
        click(*view, copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2)));
        ASSERT_TRUE(ViewHarness::waitFor([&] { return !demo.copied().isEmpty(); })) << "the item is chosen";
        break;
      }
      case Close::escape:
        QTest::keyClick(&view->window(), Qt::Key_Escape);
        break;
      }
      ASSERT_TRUE(ViewHarness::waitFor([&] { return !menuOpen(*view); })) << "the menu closes";
      ASSERT_TRUE(ViewHarness::waitFor([&] {
        QQuickItem* focused = view->window().activeFocusItem();
        return focused != nullptr && focused->objectName() == list;
      })) << "the keyboard is back on the list";
      QCoreApplication::processEvents();
      EXPECT_EQ(ringShows(*view, list), c.ringAfter);
      if (c.shot != nullptr) {
        view->saveShot(QString::fromLatin1(c.shot));
      }

      // A key the list takes shows the ring.
      if (!c.ringAfter) {
        QTest::keyClick(&view->window(), Qt::Key_Down);
        EXPECT_TRUE(ViewHarness::waitFor([&] { return ringShows(*view, list); })) << "after Down";
      }
    }
  }
}

TEST(PanelPointerView, TheAgentListsRingLiesOnTheEdgesWhereTheListClipsItsRows) {
  for (const ColorScheme scheme : kSchemes) {
    SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
    DemoPanel demo;
    demo.connectors = {
        ClaudeConnector{"Linear", "mcp.linear.app", ClaudeConnector::State::failing, {}},
        ClaudeConnector{"Canva", "mcp.canva.com", ClaudeConnector::State::connected, {"shop"}}};
    demo.base().includeClaudeConnectors = true;
    demo.base().managedOnline = {ManagedOnlineItem{
        "cursor-cloud", "Cursor cloud", "Its servers are set up on cursor.com", {"linear"}}};
    demo.base().expandedAgent = "Cursor";
    demo.base().tab = "agents";
    demo.publish();
    auto view = panelHarness(demo, scheme);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view->window()));
    const QString name = QStringLiteral("agentList");
    ASSERT_TRUE(ViewHarness::waitFor([&] {
      QQuickItem* focused = view->window().activeFocusItem();
      return focused != nullptr && focused->objectName() == name;
    }));
    QQuickItem* list = view->item(name);
    // Rows cut by both edges of the list: partway down its content.
    const qreal scrolled = (list->property("contentHeight").toReal() - list->height()) / 2;
    ASSERT_GT(scrolled, 40) << "the list is longer than it shows";
    list->setProperty("contentY", scrolled);
    // A key brings the keyboard, and its ring, to the list; the list stays where it was scrolled.
    QTest::keyClick(&view->window(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(&view->window(), Qt::Key_Tab);
    ASSERT_TRUE(ViewHarness::waitFor([&] { return ringShows(*view, name); }));
    list->setProperty("contentY", scrolled);
    QCoreApplication::processEvents();

    // The ring covers the list's edges, where the rows are cut: nothing of a row lies outside it.
    QQuickItem* ring = ringOf(*view, name);
    const QRectF ringBox = sceneRect(ring, QRectF(QPointF(0, 0), ring->size()));
    EXPECT_EQ(said(ringBox), said(sceneRect(list, list->clipRect())));
    // And the parts around the list, which clip what lies outside them, cut nothing of the ring.
    QQuickItem* region = view->item(QStringLiteral("contentRegion"));
    EXPECT_TRUE(sceneRect(region, region->clipRect()).contains(ringBox))
        << said(ringBox) << " outside " << said(sceneRect(region, region->clipRect()));
    view->saveShot(QStringLiteral("panel-agents-focus-ring"));
  }
}

} // namespace
} // namespace torvik::test::panel_pointer_view_test
