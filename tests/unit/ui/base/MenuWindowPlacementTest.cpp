#include "ui/base/MenuWindow.h"

#include <gtest/gtest.h>

namespace torvik::menu_window_placement_test {
namespace {

constexpr QRect kScreen{0, 0, 1280, 800};

// A sub-menu's window beside its menu: as wide as it asks where the screen has the room on a side,
// never over its menu, level with its item, inside the screen.
TEST(MenuWindowPlacement, ASubMenusWindowLiesBesideItsMenuWithTheRoomOfTheScreen) {
  struct Case {
    const char* name;
    QRect menu;
    int top;
    int wanted;
    int room;     ///< the widest it may be
    QPoint place; ///< its top left corner at min(wanted, room) wide and 100 high
  };
  const Case cases[] = {
      {"room on the right", {300, 200, 180, 120}, 230, 400, 800, {480, 230}},
      // A panel at the screen's right edge: wider than the panel's window, on the menu's left.
      {"a long path from a menu at the right edge", {1000, 40, 180, 120}, 70, 600, 1000, {400, 70}},
      {"too wide for either side: the side with more room", {500, 40, 180, 120}, 70, 900, 600, {680, 70}},
      {"low on the screen: up, to end at its bottom", {300, 700, 180, 90}, 760, 300, 800, {480, 700}},
      {"on a second screen", {1500, 100, 180, 120}, 130, 300, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect screen = c.menu.x() >= kScreen.width() ? QRect(1280, 0, 1920, 1080) : kScreen;
    const int room = MenuWindow::roomBeside(c.menu, c.wanted, screen);
    const QSize size(std::min(c.wanted, room), 100);
    const QPoint place = MenuWindow::placedBeside(c.menu, c.top, size, screen);
    if (screen == kScreen) {
      EXPECT_EQ(room, c.room);
      EXPECT_EQ(place, c.place);
    }
    const QRect window(place, size);
    EXPECT_TRUE(screen.contains(window)) << window.x() << "," << window.y();
    EXPECT_FALSE(window.intersects(c.menu)) << "over its menu";
  }
}

} // namespace
} // namespace torvik::menu_window_placement_test
