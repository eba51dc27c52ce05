#include "ui/panel/PanelPlacement.h"

#include <gtest/gtest.h>

namespace torvik::panel_placement_test {
namespace {

using PanelPlacement::Screen;

TEST(PanelPlacement, UnderTheTrayIconKeptInsideTheUsableArea) {
  // A 1920 × 1080 screen with a 28-point bar at the top, and a second one to its right.
  const std::vector<Screen> screens = {
      {QRect(0, 0, 1920, 1080), QRect(0, 28, 1920, 1052)},
      {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)},
  };
  struct Case {
    const char* name;
    std::optional<QRect> anchor;
    QPoint pointer;
    QPoint expected;
  };
  const Case cases[] = {
      {"centred 6 points under the icon", QRect(1000, 2, 24, 24), {}, {822, 32}},
      {"kept 8 points from the left edge", QRect(100, 2, 24, 24), {}, {8, 32}},
      {"kept 8 points from the right edge", QRect(1890, 2, 24, 24), {}, {1532, 32}},
      {"above an icon in a bottom bar", QRect(1000, 1050, 24, 24), {}, {822, 484}},
      {"on the screen of the icon", QRect(3100, 2, 24, 24), {}, {2812, 32}},
      {"no icon rectangle: top right of the screen under the pointer", std::nullopt, {2000, 500}, {2812, 6}},
      {"no icon rectangle, first screen", std::nullopt, {10, 900}, {1532, 34}},
      {"an empty rectangle counts as none", QRect(), {10, 900}, {1532, 34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PanelPlacement::topLeft(c.anchor, c.pointer, screens), c.expected);
  }
}

TEST(PanelPlacement, TheRightEdgeWinsOnANarrowScreen) {
  const std::vector<Screen> narrow = {{QRect(0, 0, 300, 800), QRect(0, 0, 300, 800)}};
  const QPoint at = PanelPlacement::topLeft(QRect(100, 0, 20, 20), {}, narrow);
  EXPECT_EQ(at.x() + PanelPlacement::kPanelSize.width(), 300 - 8);
}

TEST(PanelPlacement, WithoutScreensStaysWhereAsked) {
  EXPECT_EQ(PanelPlacement::topLeft(QRect(500, 0, 20, 20), {}, {}), QPoint(320, 26));
  EXPECT_EQ(PanelPlacement::topLeft(std::nullopt, QPoint(5, 5), {}), QPoint(5, 5));
}

} // namespace
} // namespace torvik::panel_placement_test
