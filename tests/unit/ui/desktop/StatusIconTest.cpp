/*
 * Checks StatusIconView from words to pixels: the badge and label of an AggregateState, the
 * outline of the badge, and the image with badge, glyph and ask dot. Geometry is in points with
 * the badge centred on (17.5, 14), and image() at scale 4 makes 88 × 72 pixels of 22 × 18 points.
 * pixelAt() takes points too, so the drawing test probes with the same coordinates as the outline
 * test.
 */
#include "ui/desktop/StatusIcon.h"

#include "ui/base/ThemeColors.h"

#include <cmath>
#include <gtest/gtest.h>

namespace torvik::status_icon_test {
namespace {

TEST(StatusIcon, EachStateHasItsBadgeAndSpokenText) {
  struct Case {
    AggregateState state;
    StatusBadgeKind badge;
    const char* label;
  };
  const Case cases[] = {
      {AggregateState::allHealthy, StatusBadgeKind::none, "torvik: all servers fine"},
      {AggregateState::attention, StatusBadgeKind::ring,
       "torvik: a server is set up differently across agents"},
      {AggregateState::degradedOrUnknown, StatusBadgeKind::ring,
       "torvik: some servers are slow, need sign-in or are still being checked"},
      {AggregateState::broken, StatusBadgeKind::diamond, "torvik: some servers are broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(StatusIconView::badge(c.state), c.badge);
    EXPECT_EQ(StatusIconView::accessibilityLabel(c.state, false), QString::fromUtf8(c.label));
    // A pending question adds its words after the label of the state. The badge cannot depend on
    // it, as badge() takes the state alone.
    EXPECT_EQ(StatusIconView::accessibilityLabel(c.state, true),
              QString::fromUtf8(c.label) + QStringLiteral(", and an agent asks you something"));
  }
}

TEST(StatusIcon, DiamondOutlineGrowsByTheMarginOnEachSide) {
  const QRectF plain = StatusIconView::badgePath(StatusBadgeKind::diamond, 0).boundingRect();
  const QRectF grown = StatusIconView::badgePath(StatusBadgeKind::diamond, 1.5).boundingRect();
  EXPECT_NEAR(plain.center().x(), 17.5, 1e-9);
  EXPECT_NEAR(plain.center().y(), 14, 1e-9);
  // A square of side 6 standing on a corner reaches 3√2, about 4.24, to each side. The margin of
  // 1.5 moves its edges out, not its corners: half the side becomes 4.5 and the reach 4.5√2, about
  // 6.36, not 4.24 + 1.5 = 5.74.
  EXPECT_NEAR(plain.width() / 2, 3 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(grown.width() / 2, 4.5 * std::sqrt(2.0), 1e-9);
  const QRectF ring = StatusIconView::badgePath(StatusBadgeKind::ring, 1.5).boundingRect();
  // The margin counts on both sides of the ring: 7 + 2 × 1.5 = 10.
  EXPECT_NEAR(ring.width(), 10, 1e-9);
}

QColor pixelAt(const QImage& image, qreal x, qreal y) {
  const qreal ratio = image.devicePixelRatio();
  // At a ratio of 4 the point (17.5, 14) is pixel (70, 56). int() cuts fractions off, so 15.2
  // reads column 60, not 61.
  return image.pixelColor(int(x * ratio), int(y * ratio));
}

TEST(StatusIcon, DrawsTheBadgeInItsColourCutClearOfTheGlyphAndTheAskDot) {
  for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
    SCOPED_TRACE(scheme == ColorScheme::Light ? "light" : "dark");
    const ThemeColors colors = ThemeColors::resolve(scheme, false);
    const QImage broken = StatusIconView::image(StatusBadgeKind::diamond, true, scheme, 4);
    EXPECT_EQ(broken.size(), QSize(88, 72));
    // rgb() leaves the alpha out and compares the colour alone, so clear places are checked
    // through alpha().
    EXPECT_EQ(pixelAt(broken, 17.5, 14).rgb(), colors.statusBroken.rgb());
    // The margin around the diamond is clear, although the glyph's lowest unit lies under it.
    EXPECT_EQ(pixelAt(broken, 14, 12).alpha(), 0);
    // The ask dot in the label colour, and its margin clear.
    EXPECT_EQ(pixelAt(broken, 18.5, 3.5).rgb(), SystemColors::label(scheme).rgb());
    EXPECT_EQ(pixelAt(broken, 15.5, 5.5).alpha(), 0);
    EXPECT_GT(pixelAt(StatusIconView::image(StatusBadgeKind::none, false, scheme, 4), 15.5, 5.5).alpha(), 0)
        << "the glyph is there without the dot";

    const QImage slow = StatusIconView::image(StatusBadgeKind::ring, false, scheme, 4);
    // This point is 2.3 left of the centre, on the line of the ring; the centre itself is the
    // hole.
    EXPECT_EQ(pixelAt(slow, 15.2, 14).rgb(), colors.statusDegraded.rgb());
    EXPECT_EQ(pixelAt(slow, 17.5, 14).alpha(), 0) << "a ring, not a disc";
    EXPECT_EQ(pixelAt(slow, 18.5, 3.5).alpha(), 0) << "no dot without an ask";

    const QImage fine = StatusIconView::image(StatusBadgeKind::none, false, scheme, 4);
    EXPECT_EQ(pixelAt(fine, 3, 4).rgb(), SystemColors::label(scheme).rgb()) << "the glyph";
  }
}

} // namespace
} // namespace torvik::status_icon_test
