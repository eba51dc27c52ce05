// Agents' asks in the views: the card's ask rows for its server, and the ask window, which lists
// every waiting ask naming its server, previews a "Yes" with its asking agent, closes itself when
// the last ask has left, and is brought forward with a notification's activation token.
#include "card/CardViewKit.h"
#include "support/AccessibleControls.h"
#include "support/DoubleClickTime.h"
#include "ui/base/UiSetup.h"
#include "ui/base/WindowActivation.h"
#include "ui/card/AskPresenter.h"
#include "ui/card/AskWindowController.h"

#include <QGuiApplication>
#include <QScreen>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::ask_views_test {
namespace {

using test::agentAsk;
using test::CardViewKit;
using test::GroupBuilder;
using test::ViewHarness;

TEST(AskViews, TheCardListsItsServersAnswerableAsksAndAnswersThem) {
  CardViewKit kit;
  kit.f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                                .source("Code", HealthState::healthy)
                                .tools({"search_code"}),
                            GroupBuilder("docs", HealthState::healthy).source("Code", HealthState::healthy)};
  kit.f.asks.waiting = {
      agentAsk("A", "github", AgentAsk::Action::turnOff, kit.f.now - std::chrono::minutes(5)),
      agentAsk("B", "GitHub", AgentAsk::Action::hideTool, kit.f.now - std::chrono::hours(2)),
      agentAsk("OLD", "github", AgentAsk::Action::turnOff, kit.f.now - std::chrono::hours(25)),
      agentAsk("C", "docs", AgentAsk::Action::turnOff, kit.f.now)};
  kit.open("github");
  EXPECT_EQ(kit.texts("askTitle"), (std::vector<std::string>{"Claude Code asks to turn this server off",
                                                             "Claude Code asks to hide search_code"}))
      << "its own server's asks, not past their deadline, without naming the server";
  EXPECT_EQ(kit.texts("askReason").front(), "\u201Cit floods my context\u201D");
  EXPECT_EQ(kit.texts("askWhen").front(), "Asked 5 min ago \u00B7 ends in 23 h if you don't answer");
  kit.fitWindow();
  kit.view().saveShot(QStringLiteral("card-asks"));

  kit.click(kit.find("askNo"));
  EXPECT_EQ(kit.f.asks.noes, std::vector<std::string>{"A"});
  EXPECT_EQ(kit.texts("askTitle").size(), 1u);

  kit.click(kit.find("askYes"));
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  EXPECT_EQ(kit.f.state->pendingAskID(), "B");
  EXPECT_TRUE(kit.shows("cardSheet"));
  EXPECT_EQ(kit.texts("askedLine"), std::vector<std::string>{"Claude Code asked"});
  EXPECT_EQ(kit.texts("askedReason"), std::vector<std::string>{"\u201Cit floods my context\u201D"});
  kit.click(kit.item("dismissButton"));
  EXPECT_EQ(kit.f.asks.waiting.size(), 3u) << "Cancel leaves the ask waiting";

  // A yes no plan can be made from (the ask names no tool) is refused: the card says why, and
  // the ask stays for the user's no.
  CardViewKit declined;
  declined.f.engine.groupList = kit.f.engine.groupList;
  declined.f.asks.waiting = {agentAsk("T", "github", AgentAsk::Action::hideTool, declined.f.now)};
  declined.f.asks.waiting[0].tool.reset();
  declined.open("github");
  declined.click(declined.find("askYes"));
  EXPECT_FALSE(declined.f.state->pendingSwitch());
  ASSERT_TRUE(declined.f.state->askRefusal());
  EXPECT_EQ(declined.texts("askTitle").size(), 1u);
  EXPECT_EQ(declined.texts("askRefusal"), std::vector<std::string>{*declined.f.state->askRefusal()});
  EXPECT_TRUE(declined.f.asks.noes.empty());

  // Without switches (demo mode) no ask is offered.
  CardViewKit demo;
  demo.f.engine.switches = false;
  demo.f.engine.groupList = kit.f.engine.groupList;
  demo.f.asks.waiting = {agentAsk("A", "github", AgentAsk::Action::turnOff, demo.f.now)};
  demo.open("github");
  EXPECT_TRUE(demo.texts("askTitle").empty());
}

/// Records what the window asked of the desktop, and shows the window as the desktop would.
class RecordingActivation final : public WindowActivation {
public:
  std::vector<std::string> tokens;
  void activate(QWindow& window, const std::string& token) override {
    tokens.push_back(token);
    window.show();
    window.requestActivate();
  }
};

/// The ask window's view over a panel state on fakes.
struct AskWindowKit {
  explicit AskWindowKit(ColorScheme scheme = ColorScheme::Light) {
    f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                              .source("Code", HealthState::healthy)
                              .tools({"search_code"}),
                          GroupBuilder("docs", HealthState::healthy).source("Cursor", HealthState::healthy)};
    f.make();
    presenter = std::make_unique<AskPresenter>(
        AskPresenter::Services{f.loop, *f.state, "/home/u", [this] { return f.now; }});
    presenter->onClose = [this] { ++closes; };
    const QString theme = scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
    AskBridge* bridge = &presenter->bridge();
    view = std::make_unique<ViewHarness>(QStringLiteral("AskWindowView { bridge: askBridge }"),
                                         QSize(340, 420), scheme, [bridge, theme](QQmlEngine& engine) {
                                           engine.rootContext()->setContextProperty(
                                               QStringLiteral("askBridge"), bridge);
                                           test::appearanceOf(engine)->setThemeRaw(theme);
                                         });
  }
  void settle() {
    for (int round = 0; round < 4; ++round) {
      f.settle();
      QCoreApplication::processEvents();
    }
    QSignalSpy frame(&view->window(), &QQuickWindow::frameSwapped);
    view->window().update();
    frame.wait(2000);
  }
  void click(QQuickItem* target) {
    ASSERT_TRUE(target != nullptr);
    ASSERT_TRUE(test::pressesActIn(view->window()));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&view->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    settle();
  }
  std::vector<std::string> texts(QAnyStringView name) { return CardViewKit::textsUnder(view->frame(), name); }

  test::PanelFixture f;
  std::unique_ptr<AskPresenter> presenter;
  std::unique_ptr<ViewHarness> view;
  int closes = 0;
};

TEST(AskViews, TheAskWindowListsEveryWaitingAskAndClosesWhenTheLastLeaves) {
  for (const ColorScheme scheme : test::kSchemes) {
    AskWindowKit kit(scheme);
    kit.presenter->shown();
    kit.settle();
    EXPECT_EQ(kit.texts("askEmpty"), std::vector<std::string>{"Nothing is waiting for your answer."});
    kit.view->saveShot(QStringLiteral("ask-window-empty"));

    kit.f.asks.waiting = {
        agentAsk("A", "github", AgentAsk::Action::hideTool, kit.f.now - std::chrono::minutes(5)),
        agentAsk("B", "docs", AgentAsk::Action::turnOff, kit.f.now - std::chrono::minutes(90))};
    kit.f.asks.changed().emit();
    kit.settle();
    EXPECT_EQ(kit.texts("askTitle"),
              (std::vector<std::string>{"Claude Code asks to hide search_code in github",
                                        "Claude Code asks to turn docs off"}));
    EXPECT_TRUE(kit.texts("askEmpty").empty());
    kit.view->saveShot(QStringLiteral("ask-window"));

    // "Yes" previews the plan with the asking agent; the bar stands below the scroll area.
    kit.click(kit.view->find(QStringLiteral("askYes")));
    ASSERT_TRUE(kit.f.state->pendingSwitch());
    EXPECT_EQ(kit.texts("askedLine"), std::vector<std::string>{"Claude Code asked"});
    EXPECT_TRUE(kit.texts("askTitle").empty()) << "the preview stands in place of the list";
    QQuickItem* bar = kit.view->item(QStringLiteral("askSheetButtons"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->y() + bar->height(), 420);
    kit.view->saveShot(QStringLiteral("ask-window-sheet"));
    kit.click(kit.view->item(QStringLiteral("dismissButton")));
    EXPECT_EQ(kit.texts("askTitle").size(), 2u) << "Cancel brings the list back";

    // Answering the asks one by one: the window closes itself when the last has left.
    kit.click(kit.view->find(QStringLiteral("askNo")));
    EXPECT_EQ(kit.closes, 0);
    kit.click(kit.view->find(QStringLiteral("askNo")));
    EXPECT_EQ(kit.f.asks.noes, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(kit.closes, 1);
  }
}

// An agent's words reach the card, its sheet and the ask window as the user reads them: a value
// that the server's entry keeps secret is masked, and direction controls in the agent's name or
// reason cannot turn torvik's sentence around.
TEST(AskViews, AnAgentsWordsShowMaskedAndInTheirOwnOrder) {
  const std::string token = "maple-harbor-63";
  const std::string D = "\u2022\u2022\u2022\u2022";
  const auto planted = [&token](test::PanelFixture& f) {
    ServerSnapshot entry;
    entry.config.name = "github";
    entry.config.command = "node";
    entry.config.env = {{"GITHUB_TOKEN", token}};
    f.engine.snapshots = {entry};
    AgentAsk ask = agentAsk("A", "github", AgentAsk::Action::hideTool, f.now);
    ask.agent = "evil\u202E";
    // The value with an invisible mark inside, which the view would not show.
    ask.reason = "my token is " + token.substr(0, 9) + "\u200e" + token.substr(9) + " \u2067and it leaked";
    f.asks.waiting = {ask};
  };
  const std::string reason = "\u201Cmy token is " + D + " and it leaked\u201D";

  CardViewKit card;
  card.f.engine.groupList = {GroupBuilder("github", HealthState::healthy)
                                 .source("Code", HealthState::healthy)
                                 .tools({"search_code"})};
  planted(card.f);
  card.open("github");
  EXPECT_EQ(card.texts("askTitle"), std::vector<std::string>{"evil asks to hide search_code"});
  EXPECT_EQ(card.texts("askReason"), std::vector<std::string>{reason});
  card.fitWindow();
  card.view().saveShot(QStringLiteral("card-ask-masked"));
  card.click(card.find("askYes"));
  ASSERT_TRUE(card.f.state->pendingSwitch());
  EXPECT_EQ(card.texts("askedLine"), std::vector<std::string>{"evil asked"});
  EXPECT_EQ(card.texts("askedReason"), std::vector<std::string>{reason});

  AskWindowKit window;
  planted(window.f);
  window.presenter->shown();
  window.settle();
  EXPECT_EQ(window.texts("askTitle"), std::vector<std::string>{"evil asks to hide search_code in github"});
  EXPECT_EQ(window.texts("askReason"), std::vector<std::string>{reason});
  window.view->saveShot(QStringLiteral("ask-window-masked"));
}

TEST(AskViews, TheAskWindowStaysWhileAPreviewShowsAndAfterAYesWasDeclined) {
  AskWindowKit kit;
  kit.f.asks.waiting = {agentAsk("A", "github", AgentAsk::Action::turnOff, kit.f.now)};
  kit.presenter->shown();
  kit.settle();
  kit.click(kit.view->find(QStringLiteral("askYes")));
  ASSERT_TRUE(kit.f.state->pendingSwitch());
  // The ask expires while its preview shows: the window stays, the header goes.
  kit.f.asks.waiting.clear();
  kit.f.asks.changed().emit();
  kit.settle();
  EXPECT_EQ(kit.closes, 0);
  EXPECT_TRUE(kit.texts("askedLine").empty());
  kit.click(kit.view->item(QStringLiteral("dismissButton")));
  EXPECT_EQ(kit.closes, 0) << "it does not close after the preview; it says nothing waits";
  EXPECT_EQ(kit.texts("askEmpty"), std::vector<std::string>{"Nothing is waiting for your answer."});

  // A refused yes (the ask names no tool) says why, and the window stays to show it.
  AskWindowKit declined;
  declined.f.asks.waiting = {agentAsk("T", "github", AgentAsk::Action::hideTool, declined.f.now)};
  declined.f.asks.waiting[0].tool.reset();
  declined.presenter->shown();
  declined.settle();
  declined.click(declined.view->find(QStringLiteral("askYes")));
  EXPECT_FALSE(declined.f.state->pendingSwitch());
  ASSERT_TRUE(declined.f.state->askRefusal());
  EXPECT_EQ(declined.texts("askRefusal"), std::vector<std::string>{*declined.f.state->askRefusal()});
  EXPECT_EQ(declined.closes, 0);
}

// An agent's ask that has just shown in the ask window takes no press of the pointer, which the user
// cannot have meant for it (the second press of the double click that cancelled the preview, say):
// its No answers only a click that comes once it was there to read, and a screen reader's press.
TEST(AskViews, AnAskThatHasJustShownTakesNoPress) {
  // Long enough that no pause of a loaded machine between the ask showing and the press outlasts it.
  const test::DoubleClickTime doubleClick(2000);
  struct Case {
    const char* name;
    std::function<void(AskWindowKit&)> bringAsk;
  };
  const Case cases[] = {
      {"an ask that comes while the window shows",
       [](AskWindowKit& kit) {
         kit.presenter->shown();
         kit.settle();
         kit.f.asks.waiting = {agentAsk("A", "github", AgentAsk::Action::turnOff, kit.f.now)};
         kit.f.asks.changed().emit();
         kit.settle();
       }},
      {"the asks that come back as their preview is cancelled",
       [](AskWindowKit& kit) {
         kit.f.asks.waiting = {agentAsk("A", "github", AgentAsk::Action::turnOff, kit.f.now)};
         kit.presenter->shown();
         kit.settle();
         kit.click(kit.view->find(QStringLiteral("askYes")));
         ASSERT_TRUE(kit.f.state->pendingSwitch());
         kit.click(kit.view->item(QStringLiteral("dismissButton")));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AskWindowKit kit;
    c.bringAsk(kit);
    QQuickItem* no = kit.view->find(QStringLiteral("askNo"));
    ASSERT_NE(no, nullptr);
    QTest::mouseClick(&kit.view->window(), Qt::LeftButton, Qt::NoModifier,
                      no->mapToScene(QPointF(no->width() / 2, no->height() / 2)).toPoint());
    kit.settle();
    EXPECT_TRUE(kit.f.asks.noes.empty());
    kit.click(no);
    EXPECT_EQ(kit.f.asks.noes, std::vector<std::string>{"A"});
  }

  AskWindowKit reader;
  reader.presenter->shown();
  reader.settle();
  reader.f.asks.waiting = {agentAsk("A", "github", AgentAsk::Action::turnOff, reader.f.now)};
  reader.f.asks.changed().emit();
  reader.settle();
  ASSERT_TRUE(test::doAccessibleAction(reader.view->find(QStringLiteral("askNo"))));
  reader.settle();
  EXPECT_EQ(reader.f.asks.noes, std::vector<std::string>{"A"}) << "a screen reader's press answers at once";
}

TEST(AskViews, TheAskWindowComesForwardWithTheTokenAndIsBuiltOnce) {
  test::PanelFixture f;
  f.make();
  AskPresenter presenter({f.loop, *f.state, "/home/u", [&f] { return f.now; }});
  RecordingActivation activation;
  QQmlEngine engine;
  UiSetup::installInto(engine);
  AskWindowController window(engine, presenter, activation);
  EXPECT_EQ(window.window(), nullptr) << "built on first use";
  window.show("desktop_TIME1234");
  ASSERT_TRUE(window.window());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window()));
  QQuickWindow* first = window.window();
  EXPECT_EQ(first->title(), QStringLiteral("torvik asks you"));
  EXPECT_EQ(first->size(), QSize(340, 420));
  EXPECT_EQ(first->minimumSize(), first->maximumSize()) << "it cannot be resized";
  const QRect area = first->screen()->availableGeometry();
  EXPECT_LE(std::abs(first->geometry().center().x() - area.center().x()), 1);
  EXPECT_EQ(CardViewKit::textsUnder(window.content(), u"askEmpty"),
            std::vector<std::string>{"Nothing is waiting for your answer."});

  window.close();
  EXPECT_FALSE(window.isShown());
  window.show("");
  EXPECT_EQ(window.window(), first) << "a later showing reuses the window";
  EXPECT_TRUE(window.isShown());
  EXPECT_EQ(activation.tokens, (std::vector<std::string>{"desktop_TIME1234", ""}));
}

} // namespace
} // namespace torvik::ask_views_test
