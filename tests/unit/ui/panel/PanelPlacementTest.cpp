/*
 * Checks where the panel goes and how high it may be, with a tray icon at each edge of a screen or
 * with no icon. topLeft() gives the corner and fittedHeight() the height; the last test feeds one
 * into the other and checks that the window fits. The expected numbers follow from a panel of 380
 * × 560, a gap of 6 to the icon and one of 8 to the sides of the usable area. Coordinates span all
 * screens, so they can exceed one screen's size or be negative.
 */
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
  // The first icon has its middle at 1012, so x is 1012 − 190 = 822 and y is 2 + 24 + 6 = 32. The
  // right limit is 1920 − 8 − 380 = 1532. Above the bottom icon, y is 1050 − 6 − 560 = 484.
  // Without an icon the panel hangs 6 below the top of the usable area: 28 + 6 = 34.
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

TEST(PanelPlacement, BesideAnIconOfAVerticalTrayNeverOverIt) {
  // A 1600 × 1000 screen; a tray down its right or left edge, with or without the room it takes
  // left out of the usable area; a second screen above the first.
  const Screen plain = {QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)};
  const Screen rightDock = {QRect(0, 0, 1600, 1000), QRect(0, 0, 1570, 1000)};
  const Screen leftDock = {QRect(0, 0, 1600, 1000), QRect(30, 0, 1570, 1000)};
  const Screen above = {QRect(0, -900, 1440, 900), QRect(0, -900, 1440, 900)};
  struct Case {
    const char* name;
    std::vector<Screen> screens;
    QRect icon;
    QPoint expected;
  };
  // Left of the icon, x is 1577 − 6 − 380 = 1191; a dock that takes its room moves it on to 1570 −
  // 8 − 380 = 1182. The top is level with the icon but at most 1000 − 560 = 440. The icon at
  // (1576, 2) is 2 points from the top and from the right; the tie goes to the top, which gives
  // 1600 − 8 − 380 = 1212 and 24 + 6 = 30.
  const Case cases[] = {
      {"left of an icon half way down a right-edge tray, kept above the screen's bottom",
       {plain},
       QRect(1577, 489, 22, 22),
       {1191, 440}},
      {"left of an icon near the top of a right-edge tray, level with it",
       {plain},
       QRect(1577, 120, 22, 22),
       {1191, 120}},
      {"left of the icon where the tray takes its room from the usable area",
       {rightDock},
       QRect(1577, 120, 22, 22),
       {1182, 120}},
      {"right of an icon on a left-edge tray", {plain}, QRect(2, 300, 22, 22), {30, 300}},
      {"right of the icon where the tray takes its room", {leftDock}, QRect(2, 300, 22, 22), {38, 300}},
      {"an icon in the top right corner of a right-edge tray still goes beside it",
       {plain},
       QRect(1578, 1, 22, 22),
       {1192, 1}},
      {"an icon as near the top as the side counts as a top tray's",
       {plain},
       QRect(1576, 2, 22, 22),
       {1212, 30}},
      {"a right-edge tray on the upper screen", {plain, above}, QRect(1416, -600, 22, 22), {1030, -600}},
      {"a bottom tray keeps the panel above the icon", {plain}, QRect(800, 976, 22, 22), {621, 410}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint at = PanelPlacement::topLeft(c.icon, {}, c.screens);
    EXPECT_EQ(at, c.expected);
    EXPECT_FALSE(QRect(at, PanelPlacement::kPanelSize).intersects(c.icon)) << "the panel covers the icon";
  }
}

TEST(PanelPlacement, TheRightEdgeWinsOnANarrowScreen) {
  const std::vector<Screen> narrow = {{QRect(0, 0, 300, 800), QRect(0, 0, 300, 800)}};
  const QPoint at = PanelPlacement::topLeft(QRect(100, 0, 20, 20), {}, narrow);
  // A width of 300 cannot hold 380, so one side has to give way: x becomes 300 − 8 − 380 = −88 and
  // the left part is cut off.
  EXPECT_EQ(at.x() + PanelPlacement::kPanelSize.width(), 300 - 8);
}

TEST(PanelPlacement, WithoutScreensStaysWhereAsked) {
  // With no screen there is nothing to keep the panel inside of: 510 − 190 = 320 and 20 + 6 = 26.
  // Without an icon the pointer itself becomes the corner.
  EXPECT_EQ(PanelPlacement::topLeft(QRect(500, 0, 20, 20), {}, {}), QPoint(320, 26));
  EXPECT_EQ(PanelPlacement::topLeft(std::nullopt, QPoint(5, 5), {}), QPoint(5, 5));
}

TEST(PanelPlacement, ALowScreenMakesThePanelLowerWithItsFooterOnTheScreen) {
  // 1600 × 1000 pixels at twice the size: 800 × 500 points, with or without a 24-point top bar.
  const Screen low = {QRect(0, 0, 800, 500), QRect(0, 0, 800, 500)};
  const Screen lowBar = {QRect(0, 0, 800, 500), QRect(0, 24, 800, 476)};
  const Screen tall = {QRect(0, 0, 1920, 1080), QRect(0, 28, 1920, 1052)};
  const Screen tiny = {QRect(0, 0, 640, 200), QRect(0, 0, 640, 200)};
  struct Case {
    const char* name;
    Screen screen;
    std::optional<QRect> icon;
    int below;
    int height;
  };
  // The height is the usable one less 6 at the top and bottom, 500 − 12 = 488, and less the line
  // below, 488 − 26 = 462. An icon above leaves 500 − 6 − 29 = 465. Under the bar 476 − 12 = 464
  // is smaller and wins.
  const Case cases[] = {
      {"a tall screen keeps the designed height", tall, QRect(1000, 2, 24, 24), 0, 560},
      {"a tall screen with the line under the panel", tall, std::nullopt, 26, 560},
      {"no tray: 6 points from the top and the bottom", low, std::nullopt, 0, 488},
      {"the line under the panel takes its share", low, std::nullopt, 26, 462},
      {"under a bar that reserves its room", lowBar, QRect(700, 1, 22, 22), 0, 464},
      {"under an icon inside the usable area", low, QRect(700, 1, 22, 22), 0, 465},
      {"above an icon of a bottom tray", low, QRect(700, 477, 22, 22), 0, 465},
      {"beside an icon of a side tray", low, QRect(777, 200, 22, 22), 0, 488},
      {"never lower than its tabs, tiles, footer and a few rows", tiny, std::nullopt, 0,
       PanelPlacement::kMinimumHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Screen> screens = {c.screen};
    const int height = PanelPlacement::fittedHeight(c.icon, QPoint(400, 250), screens, c.below);
    EXPECT_EQ(height, c.height);
    // On the tiny screen the minimum wins over the 200 − 12 = 188 points there are, so the window
    // need not fit and the checks below do not apply.
    if (height == PanelPlacement::kMinimumHeight) {
      continue;
    }
    // The whole window, footer and line included, lies inside the usable area, clear of the icon.
    const QSize size(PanelPlacement::kPanelSize.width(), height + c.below);
    // topLeft() needs the real size, because above a bottom icon the top follows from the height:
    // 477 − 6 − 465 = 6.
    const QRect window(PanelPlacement::topLeft(c.icon, QPoint(400, 250), screens, size), size);
    EXPECT_TRUE(c.screen.available.contains(window)) << window.y() << " " << window.height();
    if (c.icon) {
      EXPECT_FALSE(window.intersects(*c.icon)) << "the panel covers the icon";
    }
  }
}
} // namespace
} // namespace torvik::panel_placement_test
