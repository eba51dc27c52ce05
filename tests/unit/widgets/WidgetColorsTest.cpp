/*
 * Checks that each ring arc takes the colour of its health state in both schemes, and pins a few
 * palette values as literal numbers.
 */
#include "widgets/core/WidgetColors.h"

#include <gtest/gtest.h>

namespace torvik::widget_colors_test {
namespace {

TEST(WidgetColors, EachArcTakesItsHealthColourAndFineIsSoftened) {
  for (const WidgetScheme scheme : {WidgetScheme::light, WidgetScheme::dark}) {
    SCOPED_TRACE(scheme == WidgetScheme::dark ? "dark" : "light");
    EXPECT_EQ(WidgetColors::arc(RingArcs::Kind::broken, scheme), WidgetColors::broken(scheme));
    EXPECT_EQ(WidgetColors::arc(RingArcs::Kind::attention, scheme), WidgetColors::degraded(scheme));
    auto fine = WidgetColors::healthy(scheme);
    // Only the opacity differs from healthy(), so the whole-colour comparison also proves that the
    // hue is unchanged.
    fine.opacity = 0.75;
    EXPECT_EQ(WidgetColors::arc(RingArcs::Kind::fine, scheme), fine);
  }
  // The loop compares the class with itself, so only these literals would notice a changed
  // palette.
  EXPECT_EQ(WidgetColors::broken(WidgetScheme::dark), (WidgetColor{223, 156, 156, 1}));
  EXPECT_EQ(WidgetColors::healthy(WidgetScheme::light), (WidgetColor{61, 139, 85, 1}));
  EXPECT_EQ(WidgetColors::track(WidgetScheme::dark).opacity, 0.12);
  EXPECT_EQ(WidgetColors::track(WidgetScheme::light).opacity, 0.09);
}

} // namespace
} // namespace torvik::widget_colors_test
