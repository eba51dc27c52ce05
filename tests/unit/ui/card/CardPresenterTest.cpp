// The card's presenter and bridge without views: the card is drawn while it is open and cleared
// when it closes, a server that vanishes closes it, its hidden tools are read when its tools
// block shows for another server, its height takes the confirm bar, and the views' names reach
// the right commands.
#include "ui/card/CardPresenter.h"

#include "ui/card/CardBridge.h"
#include "unit/panel/PanelTestKit.h"

#include <gtest/gtest.h>

namespace torvik::card_presenter_test {
namespace {

using test::GroupBuilder;

struct PresenterFixture {
  PresenterFixture() {
    f.engine.groupList = {
        GroupBuilder("github", HealthState::healthy).source("Code", HealthState::healthy).tools({"search"}),
        GroupBuilder("docs", HealthState::broken)
            .source("Cursor", HealthState::broken, std::string("exit 1"))};
    f.make();
    presenter = std::make_unique<CardPresenter>(CardPresenter::Services{f.loop, *f.state, "/home/u"});
    bridge = std::make_unique<CardBridge>(QStringLiteral("/home/u"), *presenter);
    presenter->attach(*bridge);
    presenter->onHeightChanged = [this] { ++relayouts; };
  }
  test::PanelFixture f;
  std::unique_ptr<CardPresenter> presenter;
  std::unique_ptr<CardBridge> bridge;
  int relayouts = 0;
};

TEST(CardPresenter, DrawsTheOpenCardAndClearsItWhenItCloses) {
  PresenterFixture p;
  EXPECT_FALSE(p.bridge->hasServer());
  p.f.state->rowClicked("docs");
  p.f.settle();
  ASSERT_TRUE(p.bridge->hasServer());
  EXPECT_EQ(p.bridge->view().value(QStringLiteral("header")).toMap().value(QStringLiteral("name")).toString(),
            QStringLiteral("docs"));
  EXPECT_TRUE(p.bridge->view().value(QStringLiteral("hasWhy")).toBool());
  EXPECT_FALSE(p.bridge->menu().isEmpty()) << "the header's server menu";

  p.f.state->closeCard();
  p.f.settle();
  EXPECT_FALSE(p.bridge->hasServer());

  // The server shown leaves the results: the card closes itself.
  p.f.state->rowClicked("github");
  p.f.settle();
  ASSERT_TRUE(p.f.state->isCardOpen());
  p.f.engine.groupList.erase(p.f.engine.groupList.begin());
  p.f.engine.publish();
  p.f.settle();
  EXPECT_FALSE(p.f.state->isCardOpen());
  EXPECT_FALSE(p.bridge->hasServer());
}

TEST(CardPresenter, ReadsHiddenToolsWhenTheToolsBlockShowsForAnotherServer) {
  PresenterFixture p;
  p.f.state->rowClicked("github");
  p.f.settle();
  EXPECT_EQ(p.f.state->hiddenToolsGroup(), "github");
  EXPECT_EQ(p.f.engine.hiddenToolRefreshes, 1);
  p.f.state->checkAgain("github"); // a redraw of the same server reads nothing again
  p.f.settle();
  EXPECT_EQ(p.f.engine.hiddenToolRefreshes, 1);
  p.f.state->rowClicked("docs");
  p.f.settle();
  EXPECT_EQ(p.f.state->hiddenToolsGroup(), "docs");
  EXPECT_EQ(p.f.engine.hiddenToolRefreshes, 2);
}

TEST(CardPresenter, HeightTakesTheConfirmBarWhileASwitchIsPending) {
  PresenterFixture p;
  p.f.state->rowClicked("github");
  p.f.settle();
  p.bridge->reportHeight(300.2);
  EXPECT_EQ(p.presenter->card().contentHeight(), 301);
  EXPECT_EQ(p.relayouts, 1);
  p.bridge->reportHeight(300.6);
  EXPECT_EQ(p.relayouts, 1) << "less than a pixel changes nothing";

  p.f.state->askSwitch("github", std::nullopt, false);
  p.f.settle();
  EXPECT_EQ(p.presenter->card().contentHeight(), 348) << "the bar's 47 come with the plan";
  EXPECT_EQ(p.relayouts, 2);
  p.f.state->cancelSwitch();
  p.f.settle();
  EXPECT_EQ(p.presenter->card().contentHeight(), 301);
}

TEST(CardPresenter, TheViewsNamesReachTheirCommandsAndFolds) {
  PresenterFixture p;
  p.f.state->rowClicked("github");
  p.f.settle();
  EXPECT_FALSE(p.bridge->perform(QStringLiteral("noSuchCommand")));
  EXPECT_TRUE(p.bridge->perform(QStringLiteral("compare")));
  EXPECT_TRUE(p.f.state->isComparing());
  EXPECT_TRUE(p.bridge->perform(QStringLiteral("doneComparing")));
  EXPECT_FALSE(p.f.state->isComparing());

  p.bridge->toggleFold(QStringLiteral("unusedTools"));
  EXPECT_TRUE(p.presenter->card().folds().unusedTools);
  p.bridge->toggleFold(QStringLiteral("nonsense"));
  EXPECT_EQ(p.presenter->card().folds(), (CardFolds{false, false, true, false}));

  // The header's menu acts on the server shown, whatever name the view hands in.
  p.bridge->serverMenuAction(QStringLiteral("togglePin"), QStringLiteral("docs"));
  EXPECT_TRUE(p.f.state->isPinned("github"));
  EXPECT_FALSE(p.f.state->isPinned("docs"));
  p.bridge->serverMenuAction(QStringLiteral("copyErrors"), QStringLiteral("github"));
  EXPECT_EQ(p.f.clipboard.texts.size(), 1u);

  // Opening a config file waits for the user's answer.
  p.bridge->paths()->requestOpen(QStringLiteral("/home/u/.cursor/mcp.json"));
  EXPECT_FALSE(p.bridge->paths()->confirmOpen().isEmpty());
  p.bridge->dismissQuestions();
  EXPECT_TRUE(p.bridge->paths()->confirmOpen().isEmpty());
  EXPECT_EQ(p.bridge->paths()->shortPath(QStringLiteral("/home/u/.cursor/mcp.json")),
            QStringLiteral("~/.cursor/mcp.json"));
}

} // namespace
} // namespace torvik::card_presenter_test
