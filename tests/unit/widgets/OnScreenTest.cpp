/*
 * Checks the corner that OnScreen::reachable gives for a widget rectangle and a list of screens. A
 * table pairs both with the expected point, and one loop runs through it, so a new situation needs
 * just a new row. Rectangles are x, y, width, height, and screens may start at negative
 * coordinates.
 */
#include "widgets/core/OnScreen.h"

#include <gtest/gtest.h>

namespace torvik::on_screen_test {
namespace {

constexpr DesktopRect kWide{0, 0, 1920, 1080};

TEST(OnScreen, AWidgetOffEveryScreenMovesTheShortestWayOntoOne) {
  struct Case {
    const char* name;
    DesktopRect widget;
    std::vector<DesktopRect> screens;
    DesktopPoint expected;
  };
  // A widget that must move ends flush with the edge it crossed: 1920 - 170 = 1750 on the right,
  // 1080 - 170 = 910 at the bottom. In the gap row, going left costs 2000 - 1750 = 250 and going
  // right 2400 - 2000 = 400, so left wins.
  const std::vector<Case> cases = {
      {"inside stays", {300, 200, 170, 170}, {kWide}, {300, 200}},
      {"touching the far corner stays", {1750, 910, 170, 170}, {kWide}, {1750, 910}},
      {"off to the right", {2500, 100, 170, 170}, {kWide}, {1750, 100}},
      {"below", {100, 1500, 364, 170}, {kWide}, {100, 910}},
      {"negative", {-500, -300, 170, 170}, {kWide}, {0, 0}},
      {"far out on both axes", {900000, -900000, 170, 170}, {kWide}, {1750, 0}},
      {"partly off the right edge", {1850, 500, 170, 170}, {kWide}, {1750, 500}},
      {"partly under a panel at the top", {40, 10, 170, 170}, {{0, 28, 1920, 1052}}, {40, 28}},
      {"larger than the screen keeps its corner on it", {50, 50, 364, 170}, {{0, 0, 300, 150}}, {0, 0}},
      {"across two screens side by side stays",
       {1850, 100, 170, 170},
       {kWide, {1920, 0, 1280, 1024}},
       {1850, 100}},
      {"on a left screen at negative coordinates stays",
       {-1000, 100, 170, 170},
       {kWide, {-1280, 0, 1280, 1024}},
       {-1000, 100}},
      {"under the shorter of two screens goes up into it",
       {2000, 1030, 170, 170},
       {kWide, {1920, 0, 1280, 1024}},
       {2000, 854}},
      {"in the gap between two screens goes to the nearer",
       {2000, 100, 170, 170},
       {kWide, {2400, 0, 1920, 1080}},
       {1750, 100}},
      {"on a screen since unplugged", {2500, 300, 364, 170}, {kWide}, {1556, 300}},
      {"mirrored screens count once", {1850, 100, 170, 170}, {kWide, kWide}, {1750, 100}},
      {"an empty screen is no place", {10, 10, 170, 170}, {{0, 0, 0, 0}, {500, 0, 800, 600}}, {500, 10}},
      {"without screens stays", {2500, 100, 170, 170}, {}, {2500, 100}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, since the rows share these two expectations.
    SCOPED_TRACE(c.name);
    const DesktopPoint at = OnScreen::reachable(c.widget, c.screens);
    EXPECT_EQ(at.x, c.expected.x);
    EXPECT_EQ(at.y, c.expected.y);
  }
}

} // namespace
} // namespace torvik::on_screen_test
