#include "support/ViewHarness.h"

#include <gtest/gtest.h>

namespace torvik::test::panel_backdrop_view_test {
namespace {

TEST(PanelBackdropView, ChoosesOneOfThreeLooksAndClearsTheWindowOnlyForTranslucentOnes) {
  struct Case {
    const char* name;
    const char* scheme;
    bool glass;
    bool compositing;
    bool clears;
    const char* look;
    bool windowCleared;
    qreal radius;
  };
  const Case cases[] = {
      {"dark solid, never touches the window", "Dark", false, true, true, "solid", false, 0},
      {"light menu look with a compositor", "Light", false, true, true, "menu", true, 0},
      {"light menu look that keeps its window", "Light", false, true, false, "menu", false, 0},
      {"light menu look without a compositor", "Light", false, false, true, "menu", false, 0},
      {"glass in a light desktop", "Light", true, true, true, "glass", true, 16},
      {"glass in a dark desktop", "Dark", true, true, true, "glass", true, 16},
      {"glass without a compositor is a plain fill", "Dark", true, false, true, "glass", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewHarness view(
        QStringLiteral("PanelBackdrop { anchors.fill: parent; scheme: ColorScheme.%1; isGlass: %2;"
                       " compositing: %3; clearsHostWindow: %4; cornerRadius: 16 }")
            .arg(QString::fromLatin1(c.scheme), c.glass ? QStringLiteral("true") : QStringLiteral("false"),
                 c.compositing ? QStringLiteral("true") : QStringLiteral("false"),
                 c.clears ? QStringLiteral("true") : QStringLiteral("false")),
        QSize(120, 80));
    QQuickItem* backdrop = view.subject();
    EXPECT_EQ(backdrop->property("look").toString(), QString::fromLatin1(c.look));
    QQuickItem* fill = view.item(QStringLiteral("fill"));
    EXPECT_EQ(fill->property("radius").toReal(), c.radius);
    EXPECT_EQ(view.window().color() == QColor(Qt::transparent), c.windowCleared);
    const QColor color = fill->property("color").value<QColor>();
    if (QString::fromLatin1(c.look) == QStringLiteral("solid")) {
      EXPECT_EQ(color, QColor::fromRgbF(43 / 255.0, 43 / 255.0, 48 / 255.0));
    }
    EXPECT_EQ(color.alphaF() < 1.0, c.compositing && QString::fromLatin1(c.look) != QStringLiteral("solid"));
  }
}

TEST(PanelBackdropView, AClearedWindowStaysClearWhenTheThemeTurnsSolid) {
  ViewHarness view(
      QStringLiteral("PanelBackdrop { anchors.fill: parent; scheme: ColorScheme.Light; compositing: true }"),
      QSize(60, 40));
  ASSERT_EQ(view.window().color(), QColor(Qt::transparent));
  view.subject()->setProperty("scheme", 1); // ColorScheme.Dark
  EXPECT_EQ(view.subject()->property("look").toString(), QStringLiteral("solid"));
  EXPECT_EQ(view.window().color(), QColor(Qt::transparent));
}

} // namespace
} // namespace torvik::test::panel_backdrop_view_test
