/*
 * Lays out health marks in QML and checks each state's shape, colour, spoken word and bounds, then
 * how checking and a given word override the state. Expected colours come from ThemeColors for the
 * same scheme the view was built with. Spinning arcs take their angle from the engine's SpinClock,
 * so the last test fixes that clock's time instead of racing a running animation.
 */
#include "model/DemoData.h"
#include "support/ViewHarness.h"
#include "ui/base/SpinClock.h"
#include "ui/base/ThemeColors.h"

#include <QQmlComponent>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace torvik::test::health_mark_view_test {
namespace {

QColor colorOf(QQuickItem* item, const char* property) {
  return item->property(property).value<QColor>();
}

TEST(HealthMarkView, EveryStateHasItsShapeColourAndWord) {
  struct Case {
    const char* state;
    const char* shape;
    QColor ThemeColors::*color;
    const char* word;
  };
  // Some states share a shape, so shape alone does not identify them: unknown and degraded are
  // both rings, told apart by colour and word, and four states are dashes. The word is what the
  // mark speaks when none is given.
  const Case cases[] = {
      {"unknown", "ring", &ThemeColors::textTertiary, "Checking"},
      {"healthy", "dot", &ThemeColors::statusHealthy, "Healthy"},
      {"degraded", "ring", &ThemeColors::statusDegraded, "Slow"},
      {"broken", "diamond", &ThemeColors::statusBroken, "Broken"},
      {"selfManaged", "dash", &ThemeColors::textTertiary, "Runs inside its app"},
      {"paused", "dash", &ThemeColors::textTertiary, "Paused"},
      {"needsApp", "dash", &ThemeColors::textSecondary, "Needs its app open"},
      {"off", "dash", &ThemeColors::textTertiary, "Turned off"},
  };
  // All marks go in one view, 22 points apart: m0 at x 8, m1 at 30, up to m7 at 162. The extra
  // mark below continues the row at 8 + 22 * 8 = 184, so a new state in the table means moving it
  // and widening the view.
  QString row;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    row += QStringLiteral(
               "HealthMark { objectName: \"m%1\"; x: %2; y: 7; theme: frame.theme; healthState: \"%3\" }\n")
               .arg(i)
               .arg(8 + 22 * i)
               .arg(QString::fromLatin1(cases[i].state));
  }
  // Broken and a given word are both set on purpose: checking must win over each, giving the arc
  // in place of the diamond and "Checking again" in place of "Broken".
  row += QStringLiteral("HealthMark { objectName: \"checking\"; x: 184; y: 7; theme: frame.theme;"
                        " healthState: \"broken\"; checking: true; word: \"Broken\" }\n");
  for (const ColorScheme scheme : kSchemes) {
    ViewHarness view(row, QSize(204, 24), scheme);
    const ThemeColors theme = ThemeColors::resolve(scheme, false);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.state);
      QQuickItem* mark = view.item(QStringLiteral("m%1").arg(i));
      ASSERT_TRUE(mark);
      EXPECT_EQ(mark->width(), 10);
      EXPECT_EQ(mark->height(), 10);
      EXPECT_EQ(mark->property("shape").toString(), QString::fromLatin1(c.shape));
      EXPECT_EQ(mark->property("spokenLabel").toString(), QString::fromLatin1(c.word));
      // Member access binds tighter than the pointer-to-member operator, so this reads the theme
      // colour that c.color names.
      EXPECT_EQ(colorOf(mark, "glyphColor"), theme.*c.color);
      auto* glyph = mark->findChild<QQuickItem*>(QString::fromLatin1(c.shape));
      ASSERT_TRUE(glyph);
      EXPECT_TRUE(glyph->isVisible());
      // The glyph, turned or not, stays inside the 10-point frame.
      const QRectF bounds = glyph->mapRectToItem(mark, glyph->boundingRect());
      // The bounds are those of the glyph after its rotation, in the mark's coordinates. A square
      // of side 7 turned by 45 degrees needs about 9.9 points and fits, while one of side 8 needs
      // about 11.3 and does not.
      EXPECT_TRUE(QRectF(0, 0, 10, 10).contains(bounds)) << bounds.x() << "," << bounds.y();
    }
    QQuickItem* checking = view.item(QStringLiteral("checking"));
    EXPECT_EQ(checking->property("shape").toString(), QStringLiteral("arc"));
    EXPECT_EQ(checking->property("spokenLabel").toString(), QStringLiteral("Checking again"));
    EXPECT_TRUE(checking->findChild<QQuickItem*>(QStringLiteral("arc"))->isVisible());
    EXPECT_FALSE(checking->findChild<QQuickItem*>(QStringLiteral("diamond"))->isVisible());
    view.saveShot(QStringLiteral("health-marks"));
  }
}

// The given word replaces the state's own, which for degraded would be "Slow".
TEST(HealthMarkView, AGivenWordIsSpokenButNeverShown) {
  ViewHarness view(QStringLiteral("HealthMark { theme: frame.theme; healthState: \"degraded\";"
                                  " word: \"Needs sign-in\" }"),
                   QSize(10, 10));
  QQuickItem* mark = view.subject();
  EXPECT_EQ(mark->property("spokenLabel").toString(), QStringLiteral("Needs sign-in"));
  // Without any children the loop below would pass having checked nothing. It then compares class
  // names, QQuickText being the C++ class behind QML's Text.
  EXPECT_TRUE(mark->findChildren<QQuickItem*>().size() > 0);
  for (QQuickItem* child : mark->findChildren<QQuickItem*>()) {
    EXPECT_NE(QString::fromLatin1(child->metaObject()->className()), QStringLiteral("QQuickText"));
  }
}

TEST(HealthMarkView, SpinnersOfOnePeriodTurnInStepAndStoppedOnesStayStill) {
  ViewHarness view(
      QStringLiteral("HealthMark { objectName: \"first\"; theme: frame.theme; checking: true }\n"
                     "SpinnableIcon { objectName: \"still\"; x: 20; systemName: \"arrow.clockwise\";"
                     " spinning: false }\n"),
      QSize(40, 20));
  // The clock is one object per engine, so setting its source here reaches every spinner in this
  // view, including one created afterwards.
  auto* clock = view.engine().singletonInstance<SpinClock*>(qmlTypeId("Torvik.Ui", 1, 0, "SpinClock"));
  ASSERT_TRUE(clock);
  // 1000.45 is 1111 whole periods of 0.9 plus 0.55, so the moment falls inside a turn and not at
  // its start.
  const double fixed = 1000.45;
  clock->setSource([fixed] { return fixed; });
  // A second arc that appears later shows the same angle as the first at the same moment.
  QQmlComponent second(&view.engine());
  second.setData("import QtQuick\nimport Torvik.Ui\nCheckingArc { period: 0.9 }", QUrl());
  // The unique_ptr owns the arc, since setParentItem sets only the visual parent. Being declared
  // after the view, it is destroyed before the view and its engine.
  std::unique_ptr<QQuickItem> late(qobject_cast<QQuickItem*>(second.create()));
  ASSERT_TRUE(late);
  late->setParentItem(view.frame());
  QQuickItem* arc = view.item(QStringLiteral("first"))->findChild<QQuickItem*>(QStringLiteral("arc"));
  ASSERT_TRUE(arc);
  // One expected angle serves both arcs, so the mark's own arc must also run with a period of 0.9.
  // The check waits, as the angles need not be up to date the moment the source is set.
  const double expected = SpinClock::angleAt(fixed, 0.9);
  EXPECT_TRUE(ViewHarness::waitFor([&] {
    return std::abs(arc->property("angle").toDouble() - expected) < 1e-6 &&
           std::abs(late->property("angle").toDouble() - expected) < 1e-6;
  }));
  EXPECT_FALSE(view.item(QStringLiteral("still"))->property("animating").toBool());
  // The fixed source is replaced while the view and its clock are still alive.
  clock->setSource({});
}

} // namespace
} // namespace torvik::test::health_mark_view_test
