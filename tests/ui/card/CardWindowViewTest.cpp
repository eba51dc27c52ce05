// The detail card's own window on the offscreen platform: where it stands beside the panel's
// window, how its height follows the content (and the confirm bar), its flags, the key presses it
// hands on to the panel, and hiding and showing again.
#include "card/CardViewKit.h"
#include "support/AccessibleControls.h"
#include "ui/base/UiSetup.h"
#include "ui/card/CardWindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <gtest/gtest.h>

namespace torvik::card_window_view_test {
namespace {

using test::GroupBuilder;
using test::ViewHarness;

/// A stand-in for the panel's window: records the key presses it receives.
class PanelStandIn final : public QQuickWindow {
public:
  std::vector<int> keys;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    keys.push_back(event->key());
    event->accept();
  }
};

/// The card's window over a panel state on fakes, beside a stand-in for the panel's window.
struct CardWindowKit {
  CardWindowKit() {
    UiSetup::installInto(engine);
    f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                              .source("Code", HealthState::healthy)
                              .source("Cursor", HealthState::healthy)
                              .tools({"search_code", "create_issue"})};
    f.engine.groupList[0].sources[0].canSwitch = true;
    f.engine.groupList[0].sources[1].canSwitch = true;
    f.make();
    presenter = std::make_unique<CardPresenter>(CardPresenter::Services{f.loop, *f.state, "/home/u"});
    bridge = std::make_unique<CardBridge>(QStringLiteral("/home/u"), *presenter);
    presenter->attach(*bridge);
    window =
        std::make_unique<CardWindow>(engine, *bridge, *presenter, [this]() -> QWindow* { return &panel; });
    presenter->onHeightChanged = [this] { window->layout(); };
  }
  void settle() {
    for (int round = 0; round < 4; ++round) {
      f.settle();
      QCoreApplication::processEvents();
    }
  }
  /// Places the panel's window with its top left at `topLeft`, 380 × 560.
  void placePanel(QPoint topLeft) {
    panel.setGeometry(QRect(topLeft, QSize(380, 560)));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }

  test::PanelFixture f;
  QQmlEngine engine;
  PanelStandIn panel;
  std::unique_ptr<CardPresenter> presenter;
  std::unique_ptr<CardBridge> bridge;
  std::unique_ptr<CardWindow> window;
};

TEST(CardWindowView, StandsBesideThePanelAsTallAsItsContentAndFollowsAPendingSwitch) {
  CardWindowKit kit;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  kit.placePanel(QPoint(area.right() - 400, area.top() + 30));
  kit.f.state->rowClicked("github");
  kit.window->show();
  kit.settle();
  QQuickWindow* card = kit.window->window();
  ASSERT_TRUE(card);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
  EXPECT_EQ(card->transientParent(), &kit.panel);
  EXPECT_TRUE(card->flags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(card->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) << "the keyboard stays with the panel";
  // The test screen is small: the rule, not a fixed place, says where the card stands on it.
  const double content = kit.presenter->card().contentHeight();
  EXPECT_NE(content, DetailCardPresenter::kStartHeight) << "the view reported its height";
  EXPECT_EQ(card->geometry(),
            CardWindow::frame(kit.panel.geometry(), content, kit.panel.screen()->availableGeometry()));
  EXPECT_EQ(card->y(), kit.panel.y()) << "top-aligned";
  EXPECT_EQ(card->width(), 340);
  EXPECT_EQ(card->height(), static_cast<int>(std::min(content, 560.0)));

  // A pending switch adds the confirm bar below; cancelling it takes it away again.
  const int before = card->height();
  kit.f.state->askSwitch("github", std::nullopt, false);
  kit.settle();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return card->height() != before; }));
  EXPECT_EQ(card->height(), static_cast<int>(std::min(kit.presenter->card().contentHeight(), 560.0)));
  kit.f.state->cancelSwitch();
  kit.settle();
  ASSERT_TRUE(ViewHarness::waitFor([&] { return card->height() == before; }));

  // Closing hides the window; the next card reuses it. The hidden window's emptied views leave
  // no element without a name in the tree.
  kit.f.state->closeCard();
  kit.window->hide();
  EXPECT_FALSE(kit.window->isShown());
  kit.settle();
  EXPECT_EQ(test::hiddenWithoutAName(*card).join(QLatin1Char('\n')).toStdString(), "");
  kit.f.state->rowClicked("github");
  kit.window->show();
  kit.settle();
  EXPECT_EQ(kit.window->window(), card);
  EXPECT_TRUE(kit.window->isShown());
}

TEST(CardWindowView, MovesRightOfThePanelWhenTheScreenHasNoRoomOnTheLeft) {
  const QRect area(0, 0, 1280, 800);
  EXPECT_EQ(CardWindow::frame(QRect(890, 30, 380, 560), 300.4, area), QRect(540, 30, 340, 300));
  EXPECT_EQ(CardWindow::frame(QRect(200, 30, 380, 560), 300, area), QRect(590, 30, 340, 300));
  EXPECT_EQ(CardWindow::frame(QRect(area.right() - 700, 30, 380, 560), 900, area).height(), 560)
      << "never taller than the panel";
  EXPECT_EQ(CardWindow::frame(QRect(100, 30, 1000, 560), 300, area).x(), 940)
      << "no room on either side: at the screen's edge on the side with more room";
}

TEST(CardWindowView, KeyPressesThatReachTheCardGoOnToThePanel) {
  CardWindowKit kit;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  kit.placePanel(QPoint(area.right() - 400, area.top()));
  kit.f.state->rowClicked("github");
  kit.window->show();
  kit.settle();
  QTest::keyClick(kit.window->window(), Qt::Key_Escape);
  QTest::keyClick(kit.window->window(), Qt::Key_Down);
  EXPECT_EQ(kit.panel.keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_Down}));
}

TEST(CardWindowView, TheCardsControlWithTheKeyboardTakesItsKeysAndTheRestGoOnToThePanel) {
  CardWindowKit kit;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  kit.placePanel(QPoint(area.right() - 400, area.top()));
  kit.f.state->rowClicked("github");
  kit.window->show();
  kit.settle();
  QQuickWindow* card = kit.window->window();
  ASSERT_TRUE(card);
  QQuickItem* everywhere = kit.window->content()->findChild<QQuickItem*>(QStringLiteral("everywhereSwitch"));
  ASSERT_TRUE(everywhere);
  everywhere->forceActiveFocus(Qt::TabFocusReason);
  ASSERT_EQ(card->activeFocusItem(), everywhere);
  QTest::keyClick(card, Qt::Key_Space);
  kit.settle();
  EXPECT_TRUE(kit.f.state->pendingSwitch()) << "Space flipped the focused switch";
  EXPECT_TRUE(kit.panel.keys.empty()) << "the card's control took it";
  // The preview's first control has the keyboard now; Tab stays in the card, and the keys its
  // controls leave alone (Escape, the arrows) go on to the panel.
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    return card->activeFocusItem() != nullptr &&
           card->activeFocusItem()->objectName() == QStringLiteral("exactChange");
  }));
  QTest::keyClick(card, Qt::Key_Tab);
  EXPECT_EQ(card->activeFocusItem()->objectName(), QStringLiteral("dismissButton"));
  QTest::keyClick(card, Qt::Key_Escape);
  QTest::keyClick(card, Qt::Key_Down);
  EXPECT_EQ(kit.panel.keys, (std::vector<int>{Qt::Key_Escape, Qt::Key_Down}));
}

} // namespace
} // namespace torvik::card_window_view_test
