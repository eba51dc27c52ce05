#include "exchange/AskNotifier.h"

#include "exchange/AskText.h"
#include "support/FakeLoop.h"

#include <gtest/gtest.h>
#include <thread>

namespace torvik::ask_notifier_test {
namespace {

using namespace torvik::test;

struct RecordingNotifications final : DesktopNotifications {
  std::vector<Notification> posted;
  std::vector<std::function<void()>> clicks;
  std::vector<std::vector<std::string>> removed;
  void post(const Notification& n, std::function<void()> onClick) override {
    posted.push_back(n);
    clicks.push_back(std::move(onClick));
  }
  void remove(const std::vector<std::string>& ids) override { removed.push_back(ids); }
};

AgentAsk ask(AgentAsk::Action action, std::optional<std::string> tool, std::string id = "A") {
  AgentAsk a;
  a.id = std::move(id);
  a.server = "github";
  a.tool = std::move(tool);
  a.action = action;
  a.reason = "never used in 30 days";
  a.agent = "Claude Code";
  return a;
}

TEST(AskText, TitleWordsEachActionWithAndWithoutTheServer) {
  struct Case {
    AgentAsk::Action action;
    std::optional<std::string> tool;
    std::string withServer;
    std::string withoutServer;
  };
  const std::vector<Case> cases = {
      {AgentAsk::Action::hideTool, "search", "Claude Code asks to hide search in github",
       "Claude Code asks to hide search"},
      {AgentAsk::Action::hideTool, std::nullopt, "Claude Code asks to hide a tool in github",
       "Claude Code asks to hide a tool"},
      {AgentAsk::Action::showTool, "search", "Claude Code asks to show search again in github",
       "Claude Code asks to show search again"},
      {AgentAsk::Action::turnOff, std::nullopt, "Claude Code asks to turn github off",
       "Claude Code asks to turn this server off"},
      {AgentAsk::Action::turnOn, std::nullopt, "Claude Code asks to turn github on",
       "Claude Code asks to turn this server on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.withServer);
    EXPECT_EQ(AskText::title(ask(c.action, c.tool), true), c.withServer);
    EXPECT_EQ(AskText::title(ask(c.action, c.tool), false), c.withoutServer);
  }
}

TEST(AskText, WhenCountsWholeHoursThenMinutesUntilTheDeadline) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::chrono::seconds age;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"asked five minutes ago", 5min, "Asked 5 min ago \u00B7 ends in 23 h if you don't answer"},
      {"just asked", 0s, "Asked just now \u00B7 ends in 24 h if you don't answer"},
      {"90 minutes left", 24h - 90min, "Asked 22 h ago \u00B7 ends in 1 h if you don't answer"},
      {"59 minutes left", 24h - 59min - 30s, "Asked 23 h ago \u00B7 ends in 59 min if you don't answer"},
      {"under a minute left", 24h - 30s, "Asked 23 h ago \u00B7 ends in 1 min if you don't answer"},
      {"past the deadline", 24h + 10min, "Asked 1 day ago \u00B7 ends in 1 min if you don't answer"},
  };
  const Date now = dateFromSecondsSince1970(1'780'000'000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentAsk one = ask(AgentAsk::Action::turnOff, std::nullopt);
    one.asked = now - c.age;
    EXPECT_EQ(AskText::when(one, now), c.line);
  }
}

TEST(AskNotifier, PostsOneNotificationPerAskWithTheQuotedReason) {
  FakeLoop loop;
  RecordingNotifications notifications;
  AskNotifier notifier(loop, notifications);
  notifier.post(
      {ask(AgentAsk::Action::turnOff, std::nullopt, "A"), ask(AgentAsk::Action::hideTool, "x", "B")});
  ASSERT_EQ(notifications.posted.size(), 2u);
  EXPECT_EQ(notifications.posted[0],
            (DesktopNotifications::Notification{
                "A", "torvik", "Claude Code asks to turn github off: \u201Cnever used in 30 days\u201D"}));
  EXPECT_EQ(notifications.posted[1].id, "B");

  notifier.remove({});
  EXPECT_TRUE(notifications.removed.empty()) << "nothing to withdraw, no call";
}

TEST(AskNotifier, MasksSecretsTheAgentPutInItsReason) {
  auto a = ask(AgentAsk::Action::turnOff, std::nullopt);
  a.reason = "key ghp_abcdefghijklmnopqrstuvwxyz0123456789 leaked";
  EXPECT_EQ(AskNotifier::body(a).find("ghp_abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
}

TEST(AskNotifier, ClickOpensTheAsksServerOnTheLoop) {
  FakeLoop loop;
  RecordingNotifications notifications;
  AskNotifier notifier(loop, notifications);
  std::vector<std::string> opened;
  notifier.open = [&opened](const std::string& server) { opened.push_back(server); };
  notifier.post(
      {ask(AgentAsk::Action::turnOff, std::nullopt, "A"), ask(AgentAsk::Action::turnOn, std::nullopt, "B")});

  std::thread service([&] { notifications.clicks[1](); }); // the click arrives on another thread
  service.join();
  EXPECT_TRUE(opened.empty());
  loop.runPending();
  EXPECT_EQ(opened, std::vector<std::string>{"github"}) << "the server, not the ask's id";
}

} // namespace
} // namespace torvik::ask_notifier_test
