/*
 * Checks how a window's backdrop picks its look, fill, corner radius and window colour from the
 * scheme, the glass flag and the presence of a compositor, and how faint text behind the glass
 * becomes. The compositor is a property set in the snippet, so the outcome does not hang on the
 * desktop running the tests. Contrast is worked out from the fill's colour with over and contrast,
 * not read from pixels; the saved picture is for the eye.
 */
#include "support/ColourContrast.h"
#include "support/ViewHarness.h"
#include "ui/base/ThemeColors.h"

#include <gtest/gtest.h>
#include <utility>

namespace torvik::test::panel_backdrop_view_test {
namespace {

// No blur of what lies behind a window is at hand, so only the glass look, chosen on purpose, is
// ever see-through, and only on a compositor: every other look is its scheme's opaque fill over a
// window left as it was, so the text of windows behind never shows through.
TEST(PanelBackdropView, OnlyTheGlassLookOnACompositorIsSeeThroughAndClearsItsWindow) {
  // The same fill serves as base for every look of a scheme, glass included; what sets glass apart
  // is its alpha.
  const QColor lightFill = QColor::fromRgbF(236 / 255.0, 236 / 255.0, 236 / 255.0);
  const QColor darkFill = QColor::fromRgbF(43 / 255.0, 43 / 255.0, 48 / 255.0);
  // The scheme and the three flags after it go into the snippet; look and everything below it are
  // what must come out.
  struct Case {
    const char* name;
    const char* scheme;
    bool glass;
    bool compositing;
    bool clears;
    const char* look;
    QColor base;
    bool seeThrough;
    bool windowCleared;
    qreal radius;
  };
  // Look and transparency are separate results: glass without a compositor still reports "glass",
  // yet its fill is opaque, its corners are square and its window is untouched. With
  // clearsHostWindow false the fill is see-through all the same, and only the window keeps its
  // colour.
  const Case cases[] = {
      {"dark solid, never touches the window", "Dark", false, true, true, "solid", darkFill, false, false, 0},
      {"light menu look with a compositor", "Light", false, true, true, "menu", lightFill, false, false, 0},
      {"light menu look without a compositor", "Light", false, false, true, "menu", lightFill, false, false,
       0},
      {"glass in a light desktop", "Light", true, true, true, "glass", lightFill, true, true, 16},
      {"glass in a dark desktop", "Dark", true, true, true, "glass", darkFill, true, true, 16},
      {"glass that keeps its window", "Light", true, true, false, "glass", lightFill, true, false, 16},
      {"glass without a compositor is a plain fill", "Dark", true, false, true, "glass", darkFill, false,
       false, 0},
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
    // White is the colour a QQuickWindow starts with, so finding it again means the backdrop never
    // changed it.
    const QColor windowBefore = Qt::white;
    QQuickItem* backdrop = view.subject();
    EXPECT_EQ(backdrop->property("look").toString(), QString::fromLatin1(c.look));
    QQuickItem* fill = view.item(QStringLiteral("fill"));
    // The snippet asks for a radius of 16 in every case, but only a see-through fill may use it;
    // an opaque one must report 0.
    EXPECT_EQ(fill->property("radius").toReal(), c.radius);
    EXPECT_EQ(view.window().color(), c.windowCleared ? QColor(Qt::transparent) : windowBefore);
    const QColor color = fill->property("color").value<QColor>();
    // rgb() leaves the alpha out, so glass can match its scheme's base colour here while its
    // transparency is checked on its own in the next line.
    EXPECT_EQ(color.rgb(), c.base.rgb()) << "the scheme's background";
    EXPECT_EQ(color.alphaF() < 1.0, c.seeThrough);
  }
}

// Without a blur, the glass alone keeps what lies behind from competing with the window's text:
// black text on a white window, or white on a black one, shows through it as a faint shade, with
// less than a tenth of the contrast of the window's own dimmest text. The picture shows it over
// lines of text in both.
TEST(PanelBackdropView, TextBehindTheGlassStaysFainterThanTheWindowsOwnDimmestText) {
  for (const ColorScheme scheme : kSchemes) {
    SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
    // The %1 in this text is for QML's own arg(index). It survives because QString::arg does not
    // rescan what it inserts, so the single .arg(lines) below fills both places in the outer
    // snippet; a second .arg chained after it would overwrite the server numbers. Each label takes
    // its ink from the rectangle it is repeated in.
    const QString lines = QStringLiteral(
        "Repeater { model: 14; PlainLabel { required property int index; y: 6 + index * 20; x: 8;"
        " width: parent.width - 16; text: \"server-%1 answered with 12 tools, checked 3 minutes ago; next\""
        ".arg(index); font: Theme.body; color: parent.ink } }");
    ViewHarness view(
        QStringLiteral(
            "Item { anchors.fill: parent\n"
            " Rectangle { width: parent.width / 2; height: parent.height; color: \"white\";"
            "  property color ink: \"black\"; %1 }\n"
            " Rectangle { x: parent.width / 2; width: parent.width / 2; height: parent.height;"
            "  color: \"black\"; property color ink: \"white\"; %1 }\n"
            " Item { objectName: \"glassWindow\"; x: 40; y: 40; width: parent.width - 80;"
            "  height: parent.height - 80\n"
            "  readonly property themeColors colors: Theme.colors(frame.theme.isDark ? ColorScheme.Dark"
            "   : ColorScheme.Light, true)\n"
            "  PanelBackdrop { objectName: \"glass\"; anchors.fill: parent; isGlass: true;"
            "   compositing: true; clearsHostWindow: false; cornerRadius: 16;"
            "   scheme: frame.theme.isDark ? ColorScheme.Dark : ColorScheme.Light }\n"
            "  Column { x: 16; y: 16; spacing: 8\n"
            "   PlainLabel { text: \"stripe\"; font: Theme.font(15, Font.DemiBold);"
            "    color: parent.parent.colors.textPrimary }\n"
            "   PlainLabel { text: \"2 tools \\u00b7 stdio \\u00b7 checked just now\"; font: Theme.body;"
            "    color: parent.parent.colors.textSecondary }\n"
            "   PlainLabel { text: \"USED BY \\u00b7 2 AGENTS\"; font: Theme.caption;"
            "    color: parent.parent.colors.textTertiary }\n"
            "   PlainLabel { text: \"Not used in 30 days\"; font: Theme.caption;"
            "    color: parent.parent.colors.textDim } } } }")
            .arg(lines),
        QSize(420, 300), scheme);
    view.saveShot(QStringLiteral("glass-over-text"));
    const QColor glass = view.item(QStringLiteral("fill"))->property("color").value<QColor>();
    // An opaque fill would hide the text behind completely and pass the comparison below without
    // testing anything.
    ASSERT_LT(glass.alphaF(), 1.0) << "see-through";
    const ThemeColors colors = ThemeColors::resolve(scheme, true);
    // The window's own text is measured on the glass as it looks over a plain backdrop of its
    // scheme, black for dark and white for light. textDim may itself be see-through, so it is laid
    // over that result before the contrast is taken.
    const QColor opaqueGlass = over(glass, scheme == ColorScheme::Dark ? Qt::black : Qt::white);
    const double ownDimmest = contrast(over(colors.textDim, opaqueGlass), opaqueGlass);
    for (const auto& [ink, paper] :
         {std::pair<QColor, QColor>(Qt::black, Qt::white), {Qt::white, Qt::black}}) {
      // Ink and paper are each seen through the glass, and the contrast between the two results is
      // what remains of the text behind. Both pairs are tried under each scheme.
      const double behind = contrast(over(glass, ink), over(glass, paper));
      // A ratio of 1 means no contrast, so the excess over 1 is compared. If the window's dimmest
      // text had 4:1, its excess would be 3 and the text behind would have to stay below 1.3:1.
      EXPECT_LT(behind - 1, (ownDimmest - 1) / 10)
          << "text behind at " << behind << ":1, the window's dimmest at " << ownDimmest << ":1";
    }
  }
}

// The snippet leaves clearsHostWindow unset, so this also relies on clearing being the default.
// The first check makes sure the window was cleared; turning glass off must then make the fill
// opaque again without giving the window its old colour back.
TEST(PanelBackdropView, AClearedWindowStaysClearWhenTheThemeTurnsOpaque) {
  ViewHarness view(QStringLiteral("PanelBackdrop { anchors.fill: parent; scheme: ColorScheme.Light;"
                                  " isGlass: true; compositing: true }"),
                   QSize(60, 40));
  ASSERT_EQ(view.window().color(), QColor(Qt::transparent));
  view.subject()->setProperty("isGlass", false);
  EXPECT_EQ(view.subject()->property("look").toString(), QStringLiteral("menu"));
  EXPECT_EQ(view.item(QStringLiteral("fill"))->property("color").value<QColor>().alphaF(), 1.0);
  EXPECT_EQ(view.window().color(), QColor(Qt::transparent));
}

} // namespace
} // namespace torvik::test::panel_backdrop_view_test
