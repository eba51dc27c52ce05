// The panel's view of the real ask center: a new ask tells the panel, and its answers reach the
// center and its folder.
#include "panel/CenterPanelAsks.h"

#include "exchange/AskCenter.h"
#include "platform/UUID.h"
#include "status/AskBox.h"
#include "support/FakeLoop.h"
#include "support/NoFileEvents.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace torvik::center_panel_asks_test {
namespace {

namespace fs = std::filesystem;

const Date kStart = dateFromSecondsSince1970(1'780'000'000);

struct AsksKit {
  test::TempHome home;
  test::FakeLoop loop;
  fs::path folder = home.path() / "asks";
  AskCenter center{loop, folder, home.path() / "asks-answered.json", [] { return kStart; },
                   [] { return std::make_unique<test::NoFileEvents>(); }};
  CenterPanelAsks asks{center};
  int changes = 0;

  AsksKit() {
    fs::create_directories(folder);
    asks.changed().connect([this] { ++changes; });
    center.start();
  }

  AgentAsk drop(const std::string& server) {
    AgentAsk ask;
    ask.id = UUID::random();
    ask.server = server;
    ask.action = AgentAsk::Action::turnOff;
    ask.reason = "never used in 30 days";
    ask.agent = "Claude Code";
    ask.asked = kStart;
    EXPECT_FALSE(AskBox::write(ask, folder).has_value());
    center.reload();
    return ask;
  }
};

TEST(CenterPanelAsks, ANewAskTellsThePanelAndIsFoundByServerAndID) {
  AsksKit kit;
  const int before = kit.changes;
  const AgentAsk ask = kit.drop("GitHub");

  EXPECT_GT(kit.changes, before);
  ASSERT_EQ(kit.asks.asks("github").size(), 1u);
  EXPECT_EQ(kit.asks.ask(ask.id)->server, "GitHub");
  EXPECT_TRUE(kit.asks.asks("slack").empty());
}

TEST(CenterPanelAsks, AnswersReachTheCenterAndRemoveTheRequest) {
  AsksKit kit;
  const AgentAsk no = kit.drop("github");
  const AgentAsk yes = kit.drop("slack");
  // The ask window lists every server's asks.
  std::set<std::string> waiting;
  for (const auto& ask : kit.asks.allWaiting()) {
    waiting.insert(ask.id);
  }
  EXPECT_EQ(waiting, (std::set<std::string>{no.id, yes.id}));

  kit.asks.answerNo(no.id);
  kit.asks.completed(yes.id);

  EXPECT_EQ(kit.asks.ask(no.id), std::nullopt);
  EXPECT_EQ(kit.asks.ask(yes.id), std::nullopt);
  EXPECT_TRUE(kit.center.waiting().empty());
  EXPECT_TRUE(kit.asks.allWaiting().empty());
  EXPECT_FALSE(fs::exists(kit.folder / (no.id + ".json")));
  EXPECT_FALSE(fs::exists(kit.folder / (yes.id + ".json")));
  kit.asks.answerNo(no.id); // no longer waits: nothing happens
}

} // namespace
} // namespace torvik::center_panel_asks_test
