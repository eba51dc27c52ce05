#include "card/DetailCardPresenter.h"

#include "support/GroupBuilder.h"

#include <gtest/gtest.h>

namespace torvik::detail_card_presenter_test {
namespace {

using test::GroupBuilder;

TEST(DetailCardPresenter, CardStandsBesideThePanelOnItsScreen) {
  // A 380 × 560 panel; the screen is 1920 wide unless a case says otherwise.
  struct Case {
    const char* name;
    CardRect panel;
    std::optional<CardRect> screen;
    double content;
    CardRect card;
  };
  const CardRect screen{0, 30, 1920, 1050};
  const std::vector<Case> cases = {
      {"left of the panel, top-aligned", {1500, 30, 380, 560}, screen, 300, {1150, 30, 340, 300}},
      {"no room on the left: right of the panel", {200, 30, 380, 560}, screen, 300, {590, 30, 340, 300}},
      {"no room on either side: the screen's left edge",
       {200, 30, 380, 560},
       CardRect{0, 30, 900, 1050},
       300,
       {0, 30, 340, 300}},
      {"a second screen to the right",
       {2000, 0, 380, 560},
       CardRect{1920, 0, 1280, 1024},
       300,
       {2390, 0, 340, 300}},
      {"taller content scrolls in a card as tall as the panel",
       {1500, 30, 380, 560},
       screen,
       900,
       {1150, 30, 340, 560}},
      {"no height is at least one pixel", {1500, 30, 380, 560}, screen, 0, {1150, 30, 340, 1}},
      {"no screen: always on the left", {100, 30, 380, 560}, std::nullopt, 240, {-250, 30, 340, 240}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DetailCardPresenter::frame(c.panel, c.content, c.screen), c.card);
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
