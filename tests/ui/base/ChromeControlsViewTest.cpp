/*
 * Builds small QML snippets of segmented controls, footer buttons, a section header and a window
 * reader, sends them real window mouse events and reads the outcome back from their properties.
 * Every test makes its own ViewHarness, so no control's state passes from one to the next; the
 * pointer's position can, which is why some tests move it twice. Inner items are found by
 * objectName and read by property name, so renaming either in the QML breaks these tests. Colours
 * are compared with those ThemeColors gives in C++, not with literal values.
 */
#include "support/AccessibleControls.h"
#include "support/ViewHarness.h"
#include "ui/base/ThemeColors.h"

#include <QTest>
#include <gtest/gtest.h>

namespace torvik::test::chrome_controls_view_test {
namespace {

/// A colour as items keep it: 8 bits per channel.
QRgb fillOf(QQuickItem* item) {
  // Comparing packed values avoids QColor's own equality, which also looks at the colour spec and
  // at 16-bit channels. An item without a color property gives an invalid QColor here, which reads
  // as black instead of failing.
  return item->property("color").value<QColor>().rgba();
}

// The event goes to the window at the item's centre and not to the item itself, so the scene
// decides who gets it: a disabled or covered item is tested as a user would meet it. The item must
// already have its size and place, since both are read at the moment of the click.
void click(ViewHarness& view, QQuickItem* item) {
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&view.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Geometry and the first selection are checked before the click, and the picture is taken there
// too, so it shows the servers half selected. The click then has to change the control's tab and
// both halves' selected flags together.
TEST(ChromeControlsView, TabControlIs28PointsTallWithEqualHalvesAndSwitchesTabs) {
  for (const ColorScheme scheme : kSchemes) {
    ViewHarness view(QStringLiteral("PanelTabControl { x: 12; y: 10; width: 356; theme: frame.theme }"),
                     QSize(380, 42), scheme);
    QQuickItem* tabs = view.subject();
    EXPECT_EQ(tabs->height(), 28);
    QQuickItem* servers = view.item(QStringLiteral("segment0"));
    QQuickItem* agents = view.item(QStringLiteral("segment1"));
    EXPECT_EQ(servers->width(), agents->width());
    // 356 less 6 points leaves 350, so each half is 175 wide. The y of 12 expected next is the
    // control's own y of 10 plus 2 points of inset.
    EXPECT_EQ(servers->width(), (356 - 4 - 2) / 2.0);
    EXPECT_EQ(rectIn(servers, view.frame()).y(), 12);
    EXPECT_TRUE(servers->property("selected").toBool());
    EXPECT_TRUE(servers->findChild<QQuickItem*>(QStringLiteral("selectedFill"))->isVisible());
    view.saveShot(QStringLiteral("tab-control"));
    click(view, agents);
    EXPECT_EQ(tabs->property("tab").toString(), QStringLiteral("agents"));
    EXPECT_TRUE(agents->property("selected").toBool());
    EXPECT_FALSE(servers->property("selected").toBool());
    // Resolved for the scheme of this pass with the same flag as the other plain looks, so the
    // selected title's colour is checked against light and dark in turn. The weight is the second
    // sign of selection: Medium when selected, Normal when not.
    const ThemeColors theme = ThemeColors::resolve(scheme, false);
    auto* title = agents->findChild<QQuickItem*>(QStringLiteral("title"));
    EXPECT_EQ(fillOf(title), theme.textPrimary.rgba());
    EXPECT_EQ(title->property("font").value<QFont>().weight(), QFont::Medium);
    EXPECT_EQ(
        servers->findChild<QQuickItem*>(QStringLiteral("title"))->property("font").value<QFont>().weight(),
        QFont::Normal);
  }
}

// The selection "none" equals no option's value, so no segment may be selected, and one symbol is
// given for three options, so the rest must fall back to their titles.
TEST(ChromeControlsView, SegmentsWithoutASelectionOrWithFewerSymbolsThanOptions) {
  ViewHarness view(
      QStringLiteral(
          "NeutralSegments { x: 10; y: 10; width: 240; theme: frame.theme; selection: \"none\";"
          " options: [{ value: \"pinned\", title: \"Pinned\" }, { value: \"shown\", title: \"Shown\" },"
          " { value: \"hidden\", title: \"Hidden\" }]; symbols: [\"pin.fill\"] }"),
      QSize(260, 48));
  for (int i = 0; i < 3; ++i) {
    QQuickItem* segment = view.item(QStringLiteral("segment%1").arg(i));
    EXPECT_FALSE(segment->property("selected").toBool());
    // Tooltips depend only on symbols being given.
    EXPECT_FALSE(segment->property("toolTipText").toString().isEmpty());
    // Only index 0 has an entry in symbols. Segment 0 therefore shows its symbol and hides its
    // title, while segments 1 and 2 do the reverse; both items must exist in every segment, since
    // neither lookup is checked for null.
    EXPECT_EQ(segment->findChild<QQuickItem*>(QStringLiteral("symbol"))->isVisible(), i == 0);
    EXPECT_EQ(segment->findChild<QQuickItem*>(QStringLiteral("title"))->isVisible(), i != 0);
  }
  // A click must also work from the state with nothing selected. What is stored is the option's
  // value, "hidden", and not its title "Hidden" or its index 2.
  click(view, view.item(QStringLiteral("segment2")));
  EXPECT_EQ(view.subject()->property("selection").toString(), QStringLiteral("hidden"));
  view.saveShot(QStringLiteral("segments-with-symbols"));
}

// A list of such controls (one per server) is many segments: each makes its tip only as the pointer
// rests on it, and that tip shows after the tips' delay, over its segment. Each segment of one that
// says whose it is is heard so.
TEST(ChromeControlsView, ASegmentsTipIsMadeAsThePointerRestsOnIt) {
  // Switched on before the view is built, because the test looks up a segment through the
  // accessible tree as well as through the items.
  activateAccessibility();
  ViewHarness view(
      QStringLiteral("NeutralSegments { x: 60; y: 120; width: 240; theme: frame.theme; selection: \"shown\";"
                     " spokenOwner: \"github\"; options: [{ value: \"pinned\", title: \"Pinned\" },"
                     " { value: \"shown\", title: \"Shown\" }]; symbols: [\"pin.fill\", \"eye\"] }"),
      QSize(360, 200));
  // Searches all QObject descendants of the control afresh at each call, so a tip made ahead of
  // time for either segment would be counted, shown or not.
  const auto tips = [&] {
    return view.subject()->findChildren<QObject*>(QStringLiteral("toolTipText")).size();
  };
  EXPECT_EQ(tips(), 0) << "no tip before the pointer comes";
  QQuickItem* pinned = view.item(QStringLiteral("segment0"));
  // The spoken name is the owner, a colon and the option's title, so two controls with the same
  // options can be told apart by ear.
  EXPECT_NE(findAccessible(view.frame(), QAccessible::PageTab, QStringLiteral("github: Pinned")), nullptr);
  const QPoint centre = pinned->mapToScene(QPointF(pinned->width() / 2, pinned->height() / 2)).toPoint();
  // The first move lands one pixel to the right, so the second is a real change of position even
  // if the pointer was already resting at the centre.
  QTest::mouseMove(&view.window(), centre + QPoint(1, 0));
  QTest::mouseMove(&view.window(), centre);
  // Here waitFor is meant to run out: a tip text that turns up within the limit of 300 fails the
  // test. This has to come before the tip is awaited below, or the delay would go unchecked.
  EXPECT_FALSE(ViewHarness::waitFor([&] { return toolTipTextNow(view) != nullptr; }, 300))
      << "not before the delay";
  QQuickItem* text = shownToolTipText(view);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->property("text").toString(), QStringLiteral("Pinned"));
  // Scene y grows downwards, so the smaller value is the higher one. The control sits at y 120 of
  // a 200-point window, which leaves room for the tip above it.
  EXPECT_LT(text->mapToScene(QPointF(0, 0)).y(), pinned->mapToScene(QPointF(0, 0)).y())
      << "above its segment";
  view.saveShot(QStringLiteral("segments-tip"));
}

// The cases settle which state wins: selected keeps its fill even when disabled, while hovering a
// disabled button leaves it clear.
TEST(ChromeControlsView, FooterGlyphButtonFills) {
  struct Case {
    const char* name;
    const char* properties;
    bool hover;
    // A pointer to member lets the table name a theme colour without holding a value; it is
    // applied to a ThemeColors object further down.
    QColor ThemeColors::*fill; // nullptr: clear
  };
  const Case cases[] = {
      {"plain", "", false, nullptr},
      {"hovered", "", true, &ThemeColors::rowHighlight},
      {"selected and disabled", "selected: true; disabled: true", false, &ThemeColors::selectedFill},
      {"disabled and hovered", "disabled: true", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewHarness view(QStringLiteral("FooterGlyphButton { x: 8; y: 8; theme: frame.theme; systemImage: "
                                    "\"magnifyingglass\"; title: \"Search\"; %1 }")
                         .arg(QString::fromLatin1(c.properties)),
                     QSize(40, 40));
    QQuickItem* button = view.subject();
    EXPECT_EQ(button->width(), 24);
    EXPECT_EQ(button->height(), 24);
    // The pointer starts outside the button, wherever the platform put it.
    // Two moves, so the pointer really moves even when the last test left it at one of them.
    QTest::mouseMove(&view.window(), QPoint(1, 1));
    // Both points lie outside the button, which covers 8 to 32 in each direction. Waiting for
    // isHovered to clear gives every case the same start; (20, 20), used for the hovered cases,
    // lies inside.
    QTest::mouseMove(&view.window(), QPoint(2, 3));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return !button->property("isHovered").toBool(); }));
    if (c.hover) {
      QTest::mouseMove(&view.window(), QPoint(20, 20));
      ASSERT_TRUE(ViewHarness::waitFor([&] { return button->property("isHovered").toBool(); }));
    }
    // Qt::transparent is black with zero alpha, and the packed comparison covers all four
    // channels, so a clear background must be exactly that and not, say, white with zero alpha.
    const QColor expected = c.fill ? ThemeColors().*c.fill : QColor(Qt::transparent);
    EXPECT_EQ(fillOf(view.item(QStringLiteral("background"))), expected.rgba());
  }
}

// Each button adds a different amount, so the sum tells which ones answered: 1 for filter and 10
// for undo make 11, and a click let through by the disabled button would make it 111.
TEST(ChromeControlsView, FooterButtonsClickUnlessDisabledAndTintOnlyTheIcon) {
  ViewHarness view(
      QStringLiteral(
          "Row { x: 8; y: 3; spacing: 4\n"
          " property int clicks: 0\n"
          " FooterGlyphButton { objectName: \"filter\"; theme: frame.theme; systemImage: "
          "\"exclamationmark.circle\"; title: \"Show only what needs you (2)\"; tint: "
          "frame.theme.statusBroken; onClicked: parent.clicks += 1 }\n"
          " FooterGlyphButton { objectName: \"check\"; theme: frame.theme; systemImage: "
          "\"arrow.clockwise\"; title: \"Checking servers…\"; spinning: true }\n"
          " FooterGlyphButton { objectName: \"off\"; theme: frame.theme; systemImage: \"gearshape\";"
          " title: \"Settings\"; disabled: true; onClicked: parent.clicks += 100 }\n"
          " FooterTextButton { objectName: \"undo\"; theme: frame.theme; title: \"Undo hide\";"
          " anchors.verticalCenter: parent.verticalCenter; onClicked: parent.clicks += 10 }\n"
          "}"),
      QSize(180, 30));
  click(view, view.item(QStringLiteral("filter")));
  click(view, view.item(QStringLiteral("off")));
  click(view, view.item(QStringLiteral("undo")));
  EXPECT_EQ(view.subject()->property("clicks").toInt(), 11);
  // The tint is checked on the icon item, where statusBroken must arrive unchanged. The check
  // button likewise has to pass its spinning on to its icon as animating.
  auto* icon = view.item(QStringLiteral("filter"))->findChild<QQuickItem*>(QStringLiteral("icon"));
  EXPECT_EQ(fillOf(icon), ThemeColors().statusBroken.rgba());
  EXPECT_TRUE(view.item(QStringLiteral("check"))
                  ->findChild<QQuickItem*>(QStringLiteral("icon"))
                  ->property("animating")
                  .toBool());
  view.saveShot(QStringLiteral("footer-buttons"));
}

TEST(ChromeControlsView, SectionHeaderShowsItsTitleInCapitalsAndItsCount) {
  for (const ColorScheme scheme : kSchemes) {
    ViewHarness view(QStringLiteral("Column { x: 12; y: 8; width: 356; spacing: 10\n"
                                    " SectionHeader { objectName: \"counted\"; width: parent.width; theme: "
                                    "frame.theme; title: \"Needs you\"; count: 3 }\n"
                                    " SectionHeader { objectName: \"plain\"; width: parent.width; theme: "
                                    "frame.theme; title: \"All servers\" }\n}"),
                     QSize(380, 52), scheme);
    auto* counted = view.item(QStringLiteral("counted"));
    auto* title = counted->findChild<QQuickItem*>(QStringLiteral("title"));
    auto* count = counted->findChild<QQuickItem*>(QStringLiteral("count"));
    // The capitals are in the text property itself. Capitalising through the font alone would
    // leave "Needs you" here and fail.
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("NEEDS YOU"));
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("3"));
    // The count ends flush with the header's right edge and the title starts at its left edge,
    // both measured in the header's own coordinates, so the column's x of 12 plays no part.
    EXPECT_EQ(rectIn(count, counted).right(), counted->width());
    EXPECT_EQ(rectIn(title, counted).x(), 0);
    const QFont font = title->property("font").value<QFont>();
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_NEAR(font.letterSpacing(), 0.6, 1.0 / 64); // kept in 1/64ths of a pixel
    // Without a count the item still exists and is merely hidden; the lookup is dereferenced
    // unchecked, so removing the item would crash the test.
    EXPECT_FALSE(
        view.item(QStringLiteral("plain"))->findChild<QQuickItem*>(QStringLiteral("count"))->isVisible());
    view.saveShot(QStringLiteral("section-headers"));
  }
}

// The first window is reported as the harness puts the reader in its scene, the second on moving
// to the other window's content item.
TEST(ChromeControlsView, WindowReaderReportsEveryWindowItMovesInto) {
  ViewHarness view(QStringLiteral("WindowReader { property var seen: []; onWindowFound: w => seen.push(w) }"),
                   QSize(20, 20));
  QQuickItem* reader = view.subject();
  QQuickWindow other;
  other.resize(20, 20);
  other.show();
  reader->setParentItem(other.contentItem());
  // Taking the reader out of every window must add no entry, which is why exactly two are
  // expected. The size is asserted, because the list is indexed right after.
  reader->setParentItem(nullptr);
  const auto seen = reader->property("seen").toList();
  ASSERT_EQ(seen.size(), 2);
  EXPECT_EQ(seen[0].value<QObject*>(), &view.window());
  EXPECT_EQ(seen[1].value<QObject*>(), &other);
}

} // namespace
} // namespace torvik::test::chrome_controls_view_test
