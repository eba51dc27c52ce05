/*
 * Turns a plain struct of counts and lines into QML for a row of three tiles, shows it in a
 * ViewHarness and checks layout, text, colours and how text shrinks to fit. A test fills in an
 * Overview, renders its qml() and reads the tiles back by object name, in part through text().
 * Most views are checked as first laid out; the last test changes a property on a live view, so it
 * covers the update path as well.
 */
#include "support/ViewHarness.h"
#include "ui/base/ThemeColors.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <gtest/gtest.h>

namespace torvik::test::overview_tiles_view_test {
namespace {

// The defaults describe a state with nothing in use, nothing hidden and nothing to report, so a
// test sets the fields it is about and leaves the rest.
struct Overview {
  int inUse = 0;
  int toolsOff = 0;
  int toolsTotal = 0;
  int needYou = 0;
  bool hasBroken = false;
  QString needLine;
  QString checkingLine;
  QString inUseLine = QStringLiteral("across 0 agents");
  QString toolsOffLine = QStringLiteral("all tools on");
  QString toolsOffSpoken = QStringLiteral("0");

  QString qml() const {
    // The five single arg calls fill %1 to %5 in turn, and the last call fills %6 to %10 in one
    // pass, so text put in for one line is not searched for markers again. %10 is read as marker
    // ten, not as %1 followed by a zero. The lines land between double quotes, so a quote or
    // backslash in one would change the QML.
    return QStringLiteral("OverviewTilesView { x: 10; y: 10; width: 360; height: 62; theme: frame.theme;"
                          " inUse: %1; toolsOff: %2; toolsTotal: %3; needYou: %4; hasBroken: %5;"
                          " needLine: \"%6\"; checkingLine: \"%7\"; inUseLine: \"%8\"; toolsOffLine: \"%9\";"
                          " toolsOffSpoken: \"%10\" }")
        .arg(inUse)
        .arg(toolsOff)
        .arg(toolsTotal)
        .arg(needYou)
        .arg(hasBroken ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(needLine, checkingLine, inUseLine, toolsOffLine, toolsOffSpoken);
  }
};

// The part is an object name inside the tile, such as title, number, total or line. The item found
// is used at once, so the part has to exist, even if hidden.
QString text(ViewHarness& view, const char* tile, const char* part) {
  return view.item(QString::fromLatin1(tile))
      ->findChild<QQuickItem*>(QString::fromLatin1(part))
      ->property("text")
      .toString();
}

// The demo run: 14 servers in use across 7 agents (puppeteer and sqlite are off), 3 of 31 tools
// hidden in 2 servers, three broken servers (figma, notion, postgres) and stripe set up
// differently.
Overview demo() {
  Overview o;
  o.inUse = 14;
  o.toolsOff = 3;
  o.toolsTotal = 31;
  // Has to be kept in agreement with needLine by hand, 3 + 1 = 4, as nothing here derives one from
  // the other.
  o.needYou = 4;
  o.hasBroken = true;
  o.needLine = QStringLiteral("3 broken · 1 set up differently");
  o.inUseLine = QStringLiteral("across 7 agents");
  o.toolsOffLine = QStringLiteral("in 2 servers");
  o.toolsOffSpoken = QStringLiteral("3 of 31");
  return o;
}

TEST(OverviewTilesView, DemoOverview) {
  for (const ColorScheme scheme : kSchemes) {
    ViewHarness view(demo().qml(), QSize(380, 82), scheme);
    const ThemeColors theme = ThemeColors::resolve(scheme, false);
    const char* tiles[] = {"inUseTile", "toolsOffTile", "needYouTile"};
    for (int i = 0; i < 3; ++i) {
      QQuickItem* tile = view.item(QString::fromLatin1(tiles[i]));
      EXPECT_EQ(tile->height(), 62);
      // Two gaps of 8 leave 344 points for three tiles, about 114.67 each. The third starts at 10
      // + 2 * 122.67 = 255.33 and ends at 370, the right edge of the view.
      EXPECT_DOUBLE_EQ(tile->width(), (360 - 16) / 3.0);
      EXPECT_DOUBLE_EQ(rectIn(tile, view.frame()).x(), 10 + i * ((360 - 16) / 3.0 + 8));
      EXPECT_EQ(tile->findChild<QQuickItem*>(QStringLiteral("outline"))->property("radius").toReal(), 10);
    }
    EXPECT_EQ(text(view, "inUseTile", "title"), QStringLiteral("Servers in use"));
    EXPECT_EQ(text(view, "inUseTile", "number"), QStringLiteral("14"));
    EXPECT_EQ(text(view, "inUseTile", "line"), QStringLiteral("across 7 agents"));
    EXPECT_EQ(text(view, "toolsOffTile", "number"), QStringLiteral("3"));
    EXPECT_EQ(text(view, "toolsOffTile", "total"), QStringLiteral("/31"));
    EXPECT_EQ(text(view, "needYouTile", "line"), QStringLiteral("3 broken · 1 set up differently"));
    auto* needNumber =
        view.item(QStringLiteral("needYouTile"))->findChild<QQuickItem*>(QStringLiteral("number"));
    EXPECT_EQ(needNumber->property("color").value<QColor>().rgba(), theme.statusBroken.rgba());
    EXPECT_EQ(needNumber->property("font").value<QFont>().weight(), QFont::DemiBold);
    // One spoken element per tile, with the spoken form of the number.
    QQuickItem* toolsOff = view.item(QStringLiteral("toolsOffTile"));
    EXPECT_EQ(
        QQmlProperty::read(toolsOff, QStringLiteral("Accessible.name"), qmlContext(toolsOff)).toString(),
        QStringLiteral("Tools turned off, 3 of 31, in 2 servers"));
    view.saveShot(QStringLiteral("overview-demo"));
  }
}

TEST(OverviewTilesView, NeedYouTileLineAndColour) {
  struct Case {
    const char* name;
    int needYou;
    bool hasBroken;
    const char* checking;
    const char* line;
    QColor ThemeColors::*color;
    QFont::Weight weight;
  };
  // needLine is "2 broken" in all four rows, so they show what overrides it: a count of 0 gives
  // "all fine", and a checking line takes its place. The number keeps its broken colour during a
  // check. The broken and degraded rows differ in hasBroken alone, which is therefore what picks
  // the colour.
  const Case cases[] = {
      {"nothing needs the user", 0, false, "", "all fine", &ThemeColors::textTertiary, QFont::Medium},
      {"broken", 2, true, "", "2 broken", &ThemeColors::statusBroken, QFont::DemiBold},
      {"only degraded", 2, false, "", "2 broken", &ThemeColors::statusDegraded, QFont::DemiBold},
      {"a check runs", 2, true, "Checking 3 of 5", "Checking 3 of 5", &ThemeColors::statusBroken,
       QFont::DemiBold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Overview o;
    o.needYou = c.needYou;
    o.hasBroken = c.hasBroken;
    o.needLine = QStringLiteral("2 broken");
    o.checkingLine = QString::fromUtf8(c.checking);
    ViewHarness view(o.qml(), QSize(380, 82));
    EXPECT_EQ(text(view, "needYouTile", "line"), QString::fromUtf8(c.line));
    auto* number = view.item(QStringLiteral("needYouTile"))->findChild<QQuickItem*>(QStringLiteral("number"));
    // No scheme is passed to this harness, so a default ThemeColors has to hold the colours it
    // draws with.
    EXPECT_EQ(number->property("color").value<QColor>().rgba(), (ThemeColors().*c.color).rgba());
    EXPECT_EQ(number->property("font").value<QFont>().weight(), c.weight);
    // The line itself always stays quiet.
    auto* line = view.item(QStringLiteral("needYouTile"))->findChild<QQuickItem*>(QStringLiteral("line"));
    EXPECT_EQ(line->property("color").value<QColor>().rgba(), ThemeColors().textTertiary.rgba());
  }
}

TEST(OverviewTilesView, EmptyTotalsLinesAndWideNumbers) {
  Overview o;
  o.inUse = 1234567;
  o.inUseLine = QString();
  o.toolsOffSpoken = QStringLiteral("0");
  for (const ColorScheme scheme : kSchemes) {
    ViewHarness view(o.qml(), QSize(380, 82), scheme);
    // No tools reported: no slash.
    EXPECT_FALSE(view.item(QStringLiteral("toolsOffTile"))
                     ->findChild<QQuickItem*>(QStringLiteral("total"))
                     ->isVisible());
    // An empty line still takes its height, so the tiles stay equal.
    auto* line = view.item(QStringLiteral("inUseTile"))->findChild<QQuickItem*>(QStringLiteral("line"));
    EXPECT_EQ(line->property("text").toString(), QStringLiteral(" "));
    EXPECT_GT(line->height(), 10);
    // A wide number shrinks to fit, never below 0.7 of its size, and stays on one line.
    QQuickItem* tile = view.item(QStringLiteral("inUseTile"));
    // The exact scale depends on the font's digit widths, so the test checks the allowed range and
    // not one value.
    const qreal scale = tile->property("numberScale").toReal();
    EXPECT_GE(scale, 0.7);
    EXPECT_LE(scale, 1.0);
    auto* number = tile->findChild<QQuickItem*>(QStringLiteral("number"));
    EXPECT_LE(number->height(), 25);
    view.saveShot(QStringLiteral("overview-edges"));
  }
}

TEST(OverviewTilesView, ALineShrinksAsDrawnBeforeItIsCut) {
  struct Case {
    const char* line;
    bool shrinks;
    bool cut;
  };
  const Case cases[] = {
      {"2 broken", false, false},
      // A text only just too wide: it is narrower at 0.8 of its size, as drawn.
      {"Checking 13 of 14", true, false},
      {"Checking 13 of 140\u2026", true, false},
      // Too wide even at 0.8: shrunk that far, then cut.
      {"3 broken \u00b7 1 set up differently", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Overview o;
    // The count must not be 0, or the tile would say "all fine" in place of needLine. checkingLine
    // stays empty, so even the texts that read like a check go in through needLine.
    o.needYou = 3;
    o.needLine = QString::fromUtf8(c.line);
    ViewHarness view(o.qml(), QSize(380, 82));
    QQuickItem* tile = view.item(QStringLiteral("needYouTile"));
    auto* line = tile->findChild<QQuickItem*>(QStringLiteral("line"));
    const qreal scale = tile->property("lineScale").toReal();
    EXPECT_EQ(scale < 1, c.shrinks) << scale;
    EXPECT_GE(scale, 0.8);
    EXPECT_EQ(line->property("truncated").toBool(), c.cut);
    if (c.cut) {
      // Cutting is the last resort: a cut line must already be at the 0.8 floor, as a larger scale
      // would mean text was lost while there was still room to shrink.
      EXPECT_DOUBLE_EQ(scale, 0.8);
    } else {
      // implicitWidth is the width the text asks for, so the line fits when that is no more than
      // the width it was given.
      EXPECT_LE(line->implicitWidth(), line->width());
    }
  }
}

// A line that only just fits, shown once a check ends (also the first one at start): it shrinks as
// a line set from the start does, and is not cut.
TEST(OverviewTilesView, ALineShownAfterACheckFitsAsOneShownFromTheStart) {
  for (const ColorScheme scheme : kSchemes) {
    Overview o;
    o.needYou = 5;
    o.hasBroken = true;
    o.needLine = QStringLiteral("4 broken \u00b7 1 sign-in");
    o.checkingLine = QStringLiteral("Checking\u2026");
    ViewHarness view(o.qml(), QSize(380, 82), scheme);
    QQuickItem* tiles = view.subject();
    QQuickItem* tile = view.item(QStringLiteral("needYouTile"));
    auto* line = tile->findChild<QQuickItem*>(QStringLiteral("line"));
    // Stops here if the check text is not showing, as the switch below would then prove nothing.
    ASSERT_EQ(text(view, "needYouTile", "line"), QStringLiteral("Checking\u2026"));
    EXPECT_FALSE(line->property("truncated").toBool());

    // Clearing checkingLine on the live view brings needLine back and calls for a new fit. A scale
    // kept from the short check text would be too large for the longer line and cut it.
    tiles->setProperty("checkingLine", QString());
    ASSERT_EQ(text(view, "needYouTile", "line"), o.needLine);
    EXPECT_FALSE(line->property("truncated").toBool()) << "scale " << tile->property("lineScale").toReal();
    EXPECT_LE(line->implicitWidth(), line->width());
    view.saveShot(QStringLiteral("overview-after-check"));

    // And the same line again after the next check.
    tiles->setProperty("checkingLine", QStringLiteral("Checking 3 of 5"));
    // The check text comes and goes with no grab in between, so the fit has to be right as soon as
    // the property is set.
    tiles->setProperty("checkingLine", QString());
    EXPECT_FALSE(line->property("truncated").toBool());
  }
}

} // namespace
} // namespace torvik::test::overview_tiles_view_test
