/*
 * Checks where the settings window goes on a screen and how high it may be, with the window
 * manager's frame counted in. The height is fitted first and the frame is then centred with that
 * size, so the last two tests chain the two calls. All sizes are plain rectangles and margins, so
 * no window is opened.
 */
#include "ui/settings/SettingsPlacement.h"

#include "ui/base/FramePlacement.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace torvik::settings_placement_test {
namespace {

// With the frame below this makes 542 by 713: 1 + 1 added to the width, 20 + 1 to the height.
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
  // On 1280x720 the left edge is (1280 - 542) / 2 = 369 and the top is (720 - 713) / 2 = 3,
  // rounded down. The origin of the area is added afterwards: below the panel, 30 + 28 = 58. A
  // direction without enough room starts at the edge of the area.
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
      // An odd remainder cannot be split evenly: of 7 spare points, 3 go above and 4 below.
      EXPECT_LE(std::abs((framed.top() - c.area.top()) - (c.area.bottom() - framed.bottom())), 1);
    }
  }
}

TEST(SettingsPlacement, AScreenTooLowForTheWholeFrameGetsALowerWindowWhoseFrameFits) {
  struct Case {
    const char* name;
    QRect area;
    QMargins frame;
    int height;
  };
  // The height is that of the area less 21 for the frame, at most 692: 600 - 21 = 579. An unframed
  // window gives 552, so 48 points are held back for the frame to come.
  const Case cases[] = {
      {"room for all", {0, 0, 1280, 800}, kFrame, 692},
      {"just room for the frame", {0, 0, 1280, 713}, kFrame, 692},
      {"a 1024x600 screen", {0, 0, 1024, 600}, kFrame, 579},
      {"below a panel of 32", {0, 32, 1024, 568}, kFrame, 547},
      {"not framed yet: room for a frame to come", {0, 0, 800, 600}, FramePlacement::expectedFrame({}), 552},
      {"never lower than the strip and a few rows",
       {0, 0, 640, 200},
       kFrame,
       SettingsPlacement::kMinimumHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QSize fitted = SettingsPlacement::fittedContent(c.area, kContent, c.frame);
    EXPECT_EQ(fitted, QSize(kContent.width(), c.height));
    // At the minimum height the frame may be taller than the screen, so it is not asked to fit.
    if (c.height < SettingsPlacement::kMinimumHeight + 1) {
      continue;
    }
    const QRect framed(SettingsPlacement::frameTopLeft(c.area, fitted, c.frame), fitted.grownBy(c.frame));
    EXPECT_TRUE(c.area.contains(framed)) << "the whole frame on the screen";
  }
}

TEST(SettingsPlacement, AWindowNotFramedYetIsFittedWithRoomForTheFrameItWillGet) {
  // The frame is known only once the window shows framed: its first frame must fit all the same.
  EXPECT_EQ(FramePlacement::expectedFrame(kFrame), kFrame);
  const QMargins unframed = FramePlacement::expectedFrame({});
  for (const QMargins drawn : {kFrame, QMargins(0, 37, 0, 0), QMargins(4, 30, 4, 4), QMargins()}) {
    SCOPED_TRACE(drawn.top());
    const QRect area(0, 0, 1024, 600);
    const QSize fitted = SettingsPlacement::fittedContent(area, kContent, unframed);
    // The content stays where the reserved margins put it, and the real frame then grows around
    // it. Each drawn margin must therefore be no larger than the reserved one, unless there is
    // spare room.
    const QPoint content =
        SettingsPlacement::frameTopLeft(area, fitted, unframed) + QPoint(unframed.left(), unframed.top());
    const QRect framed = QRect(content, fitted).marginsAdded(drawn);
    EXPECT_TRUE(area.contains(framed)) << framed.top() << " to " << framed.bottom();
  }
}

} // namespace
} // namespace torvik::settings_placement_test
