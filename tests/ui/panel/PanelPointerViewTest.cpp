// The panel's lists as a pointer user meets them: the Agents list's ring lies on the edges where
// the list clips its rows, so that no strip of a row shows outside it.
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
