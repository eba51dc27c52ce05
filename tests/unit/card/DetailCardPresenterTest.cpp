#include "card/DetailCardPresenter.h"

#include "support/GroupBuilder.h"

#include <gtest/gtest.h>

namespace torvik::detail_card_presenter_test {
namespace {

using test::GroupBuilder;

TEST(DetailCardPresenter, CardStandsWhollyInItsAreaBesideThePanelOnTheSideWithRoom) {
  // Screens in logical points (a 1024 × 600 screen at scale 1.5 is 683 × 400); the panel stands
  // where the tray put it, 380 wide. Where the compositor places windows (Wayland) the area is the
  // panel's window, which holds as much of the card's room left of the panel as the screen leaves.
  struct Case {
    const char* name;
    CardRect panel;
    std::optional<CardRect> area;
    double content;
    CardRect card;
  };
  const CardRect wide{0, 30, 1920, 1050};
  const CardRect small{0, 0, 683, 400};
  const std::vector<Case> cases = {
      {"tray at the top right: left of the panel, top-aligned",
       {1500, 30, 380, 560},
       wide,
       300,
       {1150, 30, 340, 300}},
      {"tray at the top left: right of the panel", {200, 30, 380, 560}, wide, 300, {590, 30, 340, 300}},
      {"exactly the room on the left", {350, 30, 380, 560}, wide, 300, {0, 30, 340, 300}},
      {"scale 1.5, tray at the bottom left: over the panel's right edge, not over all of it",
       {8, 12, 380, 352},
       small,
       300,
       {343, 12, 340, 300}},
      {"scale 1.5, tray at the bottom right: over the panel's left edge",
       {295, 12, 380, 352},
       small,
       300,
       {0, 12, 340, 300}},
      {"a fractional scale (1366 × 768 at 1.25), tray at the top right",
       {704.5, 6, 380, 560},
       CardRect{0, 0, 1092.5, 614.5},
       200,
       {354.5, 6, 340, 200}},
      {"a window holding the card's room (Wayland, 1280 wide)",
       {350, 0, 380, 560},
       CardRect{0, 0, 730, 560},
       300,
       {0, 0, 340, 300}},
      {"a window with less than the room (Wayland at scale 2, 700 wide)",
       {320, 0, 380, 412},
       CardRect{0, 0, 700, 412},
       300,
       {0, 0, 340, 300}},
      {"a maximized window: its panel at the top right",
       {900, 0, 380, 560},
       CardRect{0, 0, 1280, 768},
       300,
       {550, 0, 340, 300}},
      {"a second screen to the right",
       {2000, 0, 380, 560},
       CardRect{1920, 0, 1280, 1024},
       300,
       {2390, 0, 340, 300}},
      {"a panel reaching above the area: the card's top in it",
       {1500, 10, 380, 560},
       wide,
       300,
       {1150, 30, 340, 300}},
      {"taller content scrolls in a card as tall as the panel",
       {1500, 30, 380, 560},
       wide,
       900,
       {1150, 30, 340, 560}},
      {"no height is at least one pixel", {1500, 30, 380, 560}, wide, 0, {1150, 30, 340, 1}},
      {"no area: always on the left", {100, 30, 380, 560}, std::nullopt, 240, {-250, 30, 340, 240}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CardRect card = DetailCardPresenter::frame(c.panel, c.content, c.area);
    EXPECT_EQ(card, c.card);
    if (c.area) {
      EXPECT_GE(card.x, c.area->x);
      EXPECT_LE(card.right(), c.area->right());
      EXPECT_GE(card.y, c.area->y);
      EXPECT_LE(card.bottom(), c.area->bottom());
    }
  }
}

TEST(DetailCardPresenter, HeightFollowsWholePixelsAndTheConfirmBar) {
  DetailCardPresenter presenter;
  EXPECT_EQ(presenter.contentHeight(), 240);
  EXPECT_TRUE(presenter.reportHeight(300, false));
  EXPECT_EQ(presenter.contentHeight(), 300);
  // 300.2 is taken up to 301; 300.6 then rounds to the same 301 and changes nothing.
  EXPECT_TRUE(presenter.reportHeight(300.2, false));
  EXPECT_EQ(presenter.contentHeight(), 301);
  EXPECT_FALSE(presenter.reportHeight(300.6, false));
  // A pending switch adds the confirm bar; its end takes it off again.
  EXPECT_TRUE(presenter.reportHeight(301, true));
  EXPECT_EQ(presenter.contentHeight(), 348);
  EXPECT_TRUE(presenter.reportHeight(301, false));
  EXPECT_EQ(presenter.contentHeight(), 301);
}

TEST(DetailCardPresenter, FoldsStartClosedForEachServerAndHiddenToolsFollowTheToolsBlock) {
  DetailCardPresenter presenter;
  const ServerGroup github =
      GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy);
  EXPECT_TRUE(presenter.show(github));
  presenter.setFolds({true, true, false, true});
  // The same server again: folds kept, nothing to read.
  EXPECT_FALSE(presenter.show(github));
  EXPECT_TRUE(presenter.folds().allSources);

  // Its tools arrive: read again, folds kept.
  ServerGroup checked = github;
  checked.tools.push_back(MCPToolInfo{"search", ""});
  EXPECT_TRUE(presenter.show(checked));
  EXPECT_TRUE(presenter.folds().allTools);

  // Another server starts closed.
  const ServerGroup files = GroupBuilder("files", HealthState::healthy).source("Code", HealthState::healthy);
  EXPECT_TRUE(presenter.show(files));
  EXPECT_EQ(presenter.folds(), CardFolds{});

  // Closing the card makes the next showing of the same server start afresh.
  presenter.setFolds({true, false, false, false});
  presenter.closed();
  EXPECT_TRUE(presenter.show(files));
  EXPECT_EQ(presenter.folds(), CardFolds{});
}

} // namespace
} // namespace torvik::detail_card_presenter_test
