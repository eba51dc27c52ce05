#include "exchange/AskNotifier.h"

#include "exchange/AskText.h"
#include "support/FakeLoop.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace torvik::ask_notifier_test {
namespace {

using namespace torvik::test;

struct RecordingNotifications final : DesktopNotifications {
  std::vector<Notification> posted;
  std::vector<OnClick> clicks;
  std::vector<std::vector<std::string>> removed;
  void post(const Notification& n, OnClick onClick) override {
    posted.push_back(n);
    clicks.push_back(std::move(onClick));
  }
  void remove(const std::vector<std::string>& ids) override { removed.push_back(ids); }
};

// Every server's entries are read, and none keeps a secret.
std::optional<std::vector<std::string>> noSecrets(const std::string&) {
  return std::vector<std::string>{};
}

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
  AskNotifier notifier(loop, notifications, noSecrets);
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
  const std::string D = "\u2022\u2022\u2022\u2022";
  auto a = ask(AgentAsk::Action::turnOff, std::nullopt);
  a.reason = "key ghp_abcdefghijklmnopqrstuvwxyz0123456789 leaked";
  EXPECT_EQ(AskNotifier::body(a, {}).find("ghp_abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
  // A value of the server's entry that no shape gives away, quoted by the agent.
  a.reason = "my token is amber-cedar-88, rotate it";
  EXPECT_EQ(AskNotifier::body(a, {"amber-cedar-88"}),
            "Claude Code asks to turn github off: \u201Cmy token is " + D + ", rotate it\u201D");
  EXPECT_EQ(AskText::quotedReason(a, {"amber-cedar-88"}), "\u201Cmy token is " + D + ", rotate it\u201D");
  // With invisible characters inside, which the notification would not show.
  a.reason = "key hunter-V\u200eex9-plum and \u2066argKey-Nimbus-4470\u2069";
  EXPECT_EQ(AskNotifier::body(a, {"hunter-Vex9-plum", "argKey-Nimbus-4470"}),
            "Claude Code asks to turn github off: \u201Ckey " + D + " and " + D + "\u201D");
  // Cut by torvik-mcp: the piece of a value before the ellipsis.
  a.reason = "rotate amber-ced\u2026";
  EXPECT_EQ(AskText::quotedReason(a, {"amber-cedar-88"}), "\u201Crotate " + D + "\u2026\u201D");
}

// An agent asking about one server may quote another's value: the notification, the card's ask
// box and the ask window (which read `quotedReason`) mask it with the computer's known values.
TEST(AskNotifier, MasksAnotherServersValueTheReasonQuotes) {
  const std::string D = "\u2022\u2022\u2022\u2022";
  FakeLoop loop;
  RecordingNotifications notifications;
  AskNotifier notifier(loop, notifications,
                       [](const std::string&) { return std::optional(std::vector<std::string>{}); });
  const auto computer = std::make_shared<const SecretMask::KnownSet>(
      std::vector<std::string>{"Plover-Quail-Heron-Finch-Wren", "amber-cedar-88"});
  notifier.computerSet = [computer] { return computer; };
  auto a = ask(AgentAsk::Action::turnOff, std::nullopt);
  a.server = "jsonlog";
  a.reason = "other's API_KEY is Plover-Quail-Heron-Finch-Wren";
  EXPECT_NE(AskText::quotedReason(a, {}).find("Plover"), std::string::npos)
      << "the fault this guards against";
  EXPECT_EQ(AskText::quotedReason(a, {}, computer.get()), "\u201Cother's API_KEY is " + D + "\u201D");
  notifier.post({a});
  ASSERT_EQ(notifications.posted.size(), 1u);
  EXPECT_EQ(notifications.posted[0].body,
            "Claude Code asks to turn jsonlog off: \u201Cother's API_KEY is " + D + "\u201D");
  // The server's own values still mask what the set lacks while it is built again.
  a.reason = "Plover-Quail-Heron-Finch-Wren and own-Value-Shrike";
  EXPECT_EQ(AskText::quotedReason(a, {"own-Value-Shrike"}, computer.get()),
            "\u201C" + D + " and " + D + "\u201D");
}

// A tool's name has a token's shape as often as not: the notification names the tools the asked
// server lists as they are, in its title and in the agent's reason, unless a known value stands
// in one; a token the reason holds beside them is masked.
TEST(AskNotifier, NamesTheServersToolsAsTheyAre) {
  const std::string D = "\u2022\u2022\u2022\u2022";
  const std::string longName = "tool_with_a_rather_long_descriptive_name_number_07_for_testing_wrapping";
  const std::string rule = "mcp__context7__resolve-library-id";
  const std::string withValue = "lookup_Plover-Knot-93_records_for_the_weather_station_07";
  ServerGroup github;
  github.name = "GitHub";
  github.tools = {{longName, ""}, {rule, ""}, {withValue, ""}, {"search", ""}};
  ServerGroup other;
  other.name = "other";
  other.tools = {{"another_tool_with_a_long_name_number_08_for_tests", ""}};
  const std::vector<ServerGroup> groups = {github, other};
  EXPECT_EQ(AskText::toolNames(groups, "git_hub"),
            (std::vector<std::string>{longName, rule, withValue, "search"}));
  EXPECT_TRUE(AskText::toolNames(groups, "slack").empty());

  FakeLoop loop;
  RecordingNotifications notifications;
  AskNotifier notifier(loop, notifications, noSecrets);
  const auto computer =
      std::make_shared<const SecretMask::KnownSet>(std::vector<std::string>{"Plover-Knot-93"});
  notifier.computerSet = [computer] { return computer; };
  notifier.toolNamesOf = [&groups](const std::string& server) { return AskText::toolNames(groups, server); };
  auto a = ask(AgentAsk::Action::hideTool, longName);
  a.reason = "it is " + rule +
             " twice; another_tool_with_a_long_name_number_08_for_tests and token-like "
             "sk-proj-abcdefghijklmnop1234.";
  auto b = ask(AgentAsk::Action::hideTool, withValue, "B");
  b.reason = "never used";
  notifier.post({a, b});
  ASSERT_EQ(notifications.posted.size(), 2u);
  EXPECT_EQ(notifications.posted[0].body, "Claude Code asks to hide " + longName +
                                              " in github: \u201Cit is " + rule + " twice; " + D +
                                              " and token-like " + D + "\u201D");
  EXPECT_EQ(notifications.posted[1].body.find("Plover-Knot-93"), std::string::npos)
      << notifications.posted[1].body;
}

// At start-up the asks folder is read before the engine has read the configs: a notification
// then waits, since its reason can only be masked with the values of the server's entries.
TEST(AskNotifier, AnAskWaitsUntilItsServersSecretsAreKnown) {
  FakeLoop loop;
  RecordingNotifications notifications;
  std::map<std::string, std::vector<std::string>> read;
  AskNotifier notifier(loop, notifications, [&read](const std::string& server) {
    const auto found = read.find(server);
    return found == read.end() ? std::nullopt : std::optional(found->second);
  });
  auto secret = ask(AgentAsk::Action::turnOff, std::nullopt, "A");
  secret.reason = "its key amber-cedar-88 leaked";
  auto other = ask(AgentAsk::Action::turnOff, std::nullopt, "B");
  other.server = "figma";
  auto withdrawn = ask(AgentAsk::Action::turnOn, std::nullopt, "C");
  withdrawn.server = "figma";
  notifier.post({secret, other, withdrawn});
  EXPECT_TRUE(notifications.posted.empty());

  notifier.remove({"C"});
  read["github"] = {"amber-cedar-88"};
  notifier.entriesRead();
  ASSERT_EQ(notifications.posted.size(), 1u);
  EXPECT_EQ(notifications.posted[0].id, "A");
  EXPECT_EQ(notifications.posted[0].body.find("amber-cedar-88"), std::string::npos)
      << notifications.posted[0].body;

  read["figma"] = {};
  notifier.entriesRead();
  notifier.entriesRead();
  ASSERT_EQ(notifications.posted.size(), 2u) << "each ask once; the withdrawn one never";
  EXPECT_EQ(notifications.posted[1].id, "B");
}

TEST(AskText, KnownSecretsAreThoseOfEveryEntryOfTheServer) {
  const auto entry = [](std::string name, std::string token) {
    ServerSnapshot snapshot;
    snapshot.config.name = std::move(name);
    snapshot.config.command = "node";
    snapshot.config.env = {{"API_TOKEN", std::move(token)}};
    return snapshot;
  };
  const std::vector<ServerSnapshot> servers = {
      entry("GitHub", "first-value-1"), entry("figma", "other-value"), entry("git_hub", "second-value-2")};
  EXPECT_EQ(AskText::knownSecrets(servers, "github"),
            (std::vector<std::string>{"first-value-1", "second-value-2"}));
  EXPECT_EQ(AskText::knownSecrets(servers, "slack"), std::nullopt);

  // With the values its variables held when it was last started.
  std::vector<ServerSnapshot> filled = {entry("github", "${GH_TOKEN}")};
  filled[0].filledInSecrets = {"envExp-Marlin-7712"};
  EXPECT_EQ(AskText::knownSecrets(filled, "github"), (std::vector<std::string>{"envExp-Marlin-7712"}));
}

// A notification waits while its texts could miss a value: the computer's set is being built for
// entries read anew, or the server's entries may not be read yet.
TEST(AskText, SecretsAreKnownOnceTheSetIsCurrentAndTheServersEntriesRead) {
  ServerSnapshot github;
  github.config.name = "github";
  github.config.command = "node";
  github.config.env = {{"API_TOKEN", "first-value-1"}};
  const std::vector<ServerSnapshot> servers = {github};
  using Known = std::optional<std::vector<std::string>>;
  struct Case {
    const char* name;
    std::string server;
    bool setCurrent;
    bool firstPassDone;
    Known expected;
  };
  const Case cases[] = {
      {"read, set current", "github", true, false, std::vector<std::string>{"first-value-1"}},
      {"read, set being built", "github", false, true, std::nullopt},
      {"not read yet", "slack", true, false, std::nullopt},
      {"found nowhere by the first check", "slack", true, true, std::vector<std::string>{}},
      {"found nowhere, set being built", "slack", false, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AskText::secretsOnceKnown(servers, c.server, c.setCurrent, c.firstPassDone), c.expected);
  }
}

TEST(AskNotifier, ClickOpensTheAsksServerOnTheLoop) {
  FakeLoop loop;
  RecordingNotifications notifications;
  AskNotifier notifier(loop, notifications, noSecrets);
  std::vector<std::string> opened;
  notifier.open = [&opened](const std::string& server, const std::string& askID, const std::string& token) {
    opened.push_back(server + "|" + askID + "|" + token);
  };
  notifier.post(
      {ask(AgentAsk::Action::turnOff, std::nullopt, "A"), ask(AgentAsk::Action::turnOn, std::nullopt, "B")});

  // The click arrives on another thread, with the desktop's activation token.
  std::thread service([&] { notifications.clicks[1]("startup_TIME7"); });
  service.join();
  EXPECT_TRUE(opened.empty());
  loop.runPending();
  EXPECT_EQ(opened, std::vector<std::string>{"github|B|startup_TIME7"}) << "the server and the clicked ask";
}

// Another ask of the same server may wait when the clicked one has gone: its card would offer
// that one to a user who meant the other.
TEST(AskNotifier, AClickWhoseAskHasGoneOpensTheListOfAsks) {
  FakeLoop loop;
  RecordingNotifications notifications;
  AskNotifier notifier(loop, notifications, noSecrets);
  std::vector<std::string> opened;
  std::set<std::string> waiting = {"A", "B"};
  notifier.open = [&opened](const std::string& server, const std::string&, const std::string&) {
    opened.push_back(server);
  };
  notifier.waits = [&waiting](const std::string& id) { return waiting.count(id) > 0; };
  notifier.openAsks = [&opened](const std::string& token) { opened.push_back("the asks|" + token); };
  notifier.post(
      {ask(AgentAsk::Action::turnOff, std::nullopt, "A"), ask(AgentAsk::Action::turnOn, std::nullopt, "B")});
  waiting.erase("A");
  notifications.clicks[0]("startup_TIME8");
  notifications.clicks[1]("");
  loop.runPending();
  EXPECT_EQ(opened, (std::vector<std::string>{"the asks|startup_TIME8", "github"}));
}

} // namespace
} // namespace torvik::ask_notifier_test
