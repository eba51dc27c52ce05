#include "ui/settings/SettingsPlacement.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace torvik::settings_placement_test {
namespace {

constexpr QSize kContent{540, 692};
/// A title bar of 20 and borders of 1, as openbox draws them.
constexpr QMargins kFrame{1, 20, 1, 1};

TEST(SettingsPlacement, TheWholeFrameSitsInTheMiddleAndItsTitleBarOnTheScreen) {
  struct Case {
    const char* name;
    QRect area;
    QMargins frame;
    QPoint topLeft;
  };
  const Case cases[] = {
      // Centred by its content, the title bar would start 6 points above the screen.
      {"a 1280x720 screen", {0, 0, 1280, 720}, kFrame, {369, 3}},
      {"below a panel of 30", {0, 30, 1280, 770}, kFrame, {369, 58}},
      {"the second of two screens", {1280, 0, 1920, 1080}, kFrame, {1280 + 689, 183}},
      {"not framed yet, or by no window manager", {0, 0, 1280, 800}, {}, {370, 54}},
      {"a screen lower than the frame keeps the title bar", {0, 0, 800, 600}, kFrame, {129, 0}},
      {"and a narrower one the left edge", {100, 50, 500, 900}, kFrame, {100, 143}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint topLeft = SettingsPlacement::frameTopLeft(c.area, kContent, c.frame);
    EXPECT_EQ(topLeft, c.topLeft);
    const QRect framed(topLeft, kContent.grownBy(c.frame));
    if (framed.height() <= c.area.height() && framed.width() <= c.area.width()) {
      EXPECT_TRUE(c.area.contains(framed));
      EXPECT_LE(std::abs((framed.top() - c.area.top()) - (c.area.bottom() - framed.bottom())), 1);
    }
  }
}

} // namespace
} // namespace torvik::settings_placement_test
