/*
 * Turns hand-made server snapshots and groups into status documents and checks what the documents
 * say. A test declares servers, groups them, has inputsOf hold both, sets the hooks it needs on
 * the inputs and calls StatusSnapshot::build, then reads the resulting TorvikStatus entry by entry
 * or as encoded text. The cases cover counts and hiding, status words, masking, hidden tools, tool
 * calls and asks. An optional part appears in the document only when its input is there, so
 * several tests build once without it and once with it.
 */
#include "exchange/StatusSnapshot.h"

#include "engine/AgentSections.h"
#include "model/NormalizedName.h"
#include "status/TorvikWidgetSnapshot.h"
#include "unit/exchange/ExchangeTestKit.h"

#include <gtest/gtest.h>

namespace torvik::status_snapshot_test {
namespace {

using test::declared;
using test::groupOf;

// A fixed time, so that no expected value depends on the clock of the machine running the tests.
const Date kNow = dateFromSecondsSince1970(1'780'000'000);

// Inputs that own the snapshots and groups they read.
struct OwnedInputs : StatusSnapshot::Inputs {
  // The base is constructed before ownServers and ownGroups, so its fields are set in the body,
  // once the vectors hold their contents.
  OwnedInputs(std::vector<ServerSnapshot> snapshots, std::vector<ServerGroup> grouped)
      : ownServers(std::move(snapshots)), ownGroups(std::move(grouped)) {
    servers = ownServers;
    groups = ownGroups;
    firstCheckDone = true;
    now = kNow;
    pid = 4242;
    appVersion = "1.2";
  }
  // Deleting the copy also leaves the type without a move, so servers and groups cannot end up
  // beside another object's vectors. inputsOf can still return one by value because it returns a
  // fresh temporary, which is built directly in the caller's variable; returning a named local
  // would not compile.
  OwnedInputs(const OwnedInputs&) = delete;
  OwnedInputs& operator=(const OwnedInputs&) = delete;

  std::vector<ServerSnapshot> ownServers;
  std::vector<ServerGroup> ownGroups;
};

OwnedInputs inputsOf(std::vector<ServerSnapshot> servers, std::vector<ServerGroup> groups) {
  return OwnedInputs(std::move(servers), std::move(groups));
}

// Gives the first entry of that name as a reference into status, so status must outlive it. A
// missing name throws, which fails the test with the name in the message.
const TorvikStatus::Server& entry(const TorvikStatus& status, const std::string& name) {
  for (const auto& server : status.servers) {
    if (server.name == name) {
      return server;
    }
  }
  throw std::runtime_error("no entry " + name);
}

// alpha and beta are both marked hidden, but beta is broken and so stays listed. All three remain
// in servers and only the flag differs; total is 2 (beta and gamma), with one broken, one fine and
// one hidden.
TEST(StatusSnapshot, HidesMarkedServersUnlessBrokenAndCountsOnlyListedOnes) {
  const auto fine = declared("Code", "alpha");
  const auto broken = declared("Code", "beta", HealthState::broken, "Spawn error: Command not found");
  const auto other = declared("Cursor", "gamma");
  auto inputs = inputsOf({fine, broken, other},
                         {groupOf({broken}, HealthState::broken), groupOf({fine}, HealthState::healthy),
                          groupOf({other}, HealthState::healthy)});
  inputs.isHidden = [](const std::string& name) { return name == "alpha" || name == "beta"; };
  inputs.isPinned = [](const std::string& name) { return name == "gamma"; };

  const TorvikStatus status = StatusSnapshot::build(inputs);

  ASSERT_EQ(status.servers.size(), 3u);
  EXPECT_FALSE(entry(status, "beta").hidden);
  EXPECT_TRUE(entry(status, "alpha").hidden);
  EXPECT_TRUE(entry(status, "gamma").pinned);
  EXPECT_EQ(status.counts.total, 2);
  EXPECT_EQ(status.counts.broken, 1);
  EXPECT_EQ(status.counts.fine, 1);
  EXPECT_EQ(status.counts.hidden, 1);
  ASSERT_TRUE(status.perAgent.has_value());
  // Only beta and gamma may be counted in the rows. If alpha were counted with its agent, the sum
  // would be 3.
  int64_t listedInAgents = 0;
  for (const auto& row : *status.perAgent) {
    listedInAgents += row.serverCount;
    EXPECT_TRUE(row.brokenCount.has_value());
    EXPECT_TRUE(row.offCount.has_value());
  }
  EXPECT_EQ(listedInAgents, 2) << "hidden servers stay out of the per-agent rows";
}

// A config file of Cursor's found by the scan is a per-agent row of its own, as it is a section of
// the panel's; the widgets count it with Cursor, as the panel's overview does.
TEST(StatusSnapshot, TheWidgetsCountAnAgentOnceWithTheFilesTheScanFoundOfIt) {
  // Four agent labels that belong to two agents: one has a scanned file after the middle dot, the
  // other a detail in brackets. The document keeps them as separate rows, while the widget count
  // folds them to 2.
  const auto own = declared("Cursor", "alpha");
  const auto scanned = declared("Cursor \u00B7 work-mcp.json", "beta", HealthState::broken, "Exited");
  const auto code = declared("Code", "gamma");
  const auto project = declared("Code (app)", "delta");
  auto inputs = inputsOf({own, scanned, code, project},
                         {groupOf({scanned}, HealthState::broken), groupOf({own}, HealthState::healthy),
                          groupOf({code}, HealthState::healthy), groupOf({project}, HealthState::healthy)});
  const TorvikStatus status = StatusSnapshot::build(inputs);
  ASSERT_TRUE(status.perAgent.has_value());
  const auto rows = status.perAgent->size();

  const auto widgets = TorvikWidgetSnapshot::build(status, 4, 5, std::nullopt, {});
  EXPECT_EQ(widgets.agents.size(), rows) << "each row keeps its ring";
  // Ties the widgets' number to the one the panel's sections give for the same groups, so the two
  // cannot drift apart unnoticed; the literal 2 below catches both being wrong together.
  EXPECT_EQ(widgets.agentCount,
            AgentSections::agentCount(AgentSections::build(inputs.ownGroups, "", PanelFilter::all, {})));
  EXPECT_EQ(widgets.agentCount, 2);
  EXPECT_GT(rows, 2u);
}

// Empty and absent differ here. perAgent is present as an empty list, whereas an empty asks list
// and a usage window without its hook are left out of the document altogether.
TEST(StatusSnapshot, EmptyEngineGivesZeroCountsAndNoOptionalLists) {
  auto inputs = inputsOf({}, {});
  inputs.asks = std::vector<AskRecord>{};
  inputs.usageWindow = UsageWindow::sevenDays; // but no usage hook
  const TorvikStatus status = StatusSnapshot::build(inputs);

  EXPECT_TRUE(status.servers.empty());
  EXPECT_EQ(status.counts, (TorvikStatus::Counts{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(status.perAgent, std::vector<TorvikStatus::AgentStatus>{});
  EXPECT_FALSE(status.asks.has_value());
  EXPECT_FALSE(status.usageWindow.has_value());
  EXPECT_FALSE(status.summary.empty());
  EXPECT_EQ(status.checkEverySeconds, 900);

  // The optional counts are written as 0, and the document reads back as it was built.
  const auto json = status.toJson();
  EXPECT_EQ(json["counts"]["turnedOff"], 0);
  EXPECT_EQ(json["counts"]["needsAppOpen"], 0);
  const auto decoded = TorvikStatus::decode(status.encoded());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, status);
}

TEST(StatusSnapshot, StatusWordsFollowTheStateAndWhatItsIssuesSay) {
  struct Case {
    const char* name;
    HealthState state;
    std::optional<std::string> reason;
    std::string word;
    bool needsAttention;
  };
  // Most states give their word alone, but degraded is split by its reason into five rows with
  // four different words. A reason that starts with "Not checked" still gives "bad config" when
  // the config has no command or url, and that one needs attention where the plain "not checked"
  // rows do not.
  const std::vector<Case> cases = {
      {"unknown", HealthState::unknown, std::nullopt, "checking", false},
      {"healthy", HealthState::healthy, std::nullopt, "fine", false},
      {"sign-in", HealthState::degraded, "Needs authentication (HTTP 401)", "needs sign-in", true},
      {"variable", HealthState::degraded, "Uses ${TOKEN}, which is not set", "not checked", false},
      {"agent sign-in", HealthState::degraded, "Signed in by the agent", "not checked", false},
      {"bad config", HealthState::degraded, "Not checked: no command or url in the config", "bad config",
       true},
      {"slow", HealthState::degraded, "Timed out after 30.0s", "slow", true},
      {"broken", HealthState::broken, "Handshake rejected", "broken", true},
      {"self-managed", HealthState::selfManaged, std::nullopt, "managed by its app", false},
      {"paused", HealthState::paused, std::nullopt, "paused", false},
      {"needs app", HealthState::needsApp, std::nullopt, "needs its app open", false},
      {"off", HealthState::off, std::nullopt, "turned off", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = declared("Code", "alpha", c.state, c.reason);
    // The inputs are a temporary that is gone after this statement, so everything read below has
    // to be the status's own.
    const auto status = StatusSnapshot::build(inputsOf({s}, {groupOf({s}, c.state)}));
    EXPECT_EQ(status.servers.at(0).status, c.word);
    EXPECT_EQ(status.servers.at(0).needsAttention, c.needsAttention);
    // The raw state is published beside the word, so a reader can still tell which state "not
    // checked" came from.
    EXPECT_EQ(status.servers.at(0).state, std::string(rawValue(c.state)));
  }

  // Lost sessions outrank differing setups on a healthy server; a named app is named.
  const auto a = declared("Code", "alpha");
  auto group = groupOf({a}, HealthState::healthy);
  group.differs = {{"Cursor", "npx other"}};
  group.sessionDrops = {{"/home/ana/.claude/projects/x", kNow}};
  EXPECT_EQ(StatusSnapshot::statusWords(group), "lost in an open Claude Code session");
  group.sessionDrops.clear();
  EXPECT_EQ(StatusSnapshot::statusWords(group), "set up differently");
  // differs is still set from above, so this also shows that a needed app outranks differing
  // setups.
  group.state = HealthState::needsApp;
  group.needsAppName = "Figma";
  EXPECT_EQ(StatusSnapshot::statusWords(group), "needs Figma open");
}

// One value stands in the environment, the arguments and the failure text, and must be missing
// from the whole encoded document. The name of its variable is still published.
TEST(StatusSnapshot, MasksSecretsOfTheDeclarationInEveryServerText) {
  auto s =
      declared("Code", "alpha", HealthState::broken, "Exited after start (1) — bad key sk-live-abcdef123456");
  s.config.env = {{"API_KEY", "sk-live-abcdef123456"}};
  s.config.args = {"--key", "sk-live-abcdef123456"};
  auto group = groupOf({s}, HealthState::broken);
  group.sources[0].envKeys = {"API_KEY"};
  const auto status = StatusSnapshot::build(inputsOf({s}, {group}));

  const std::string text = status.encoded();
  EXPECT_EQ(text.find("sk-live-abcdef123456"), std::string::npos) << text;
  const auto& source = status.servers.at(0).sources.at(0);
  EXPECT_EQ(source.envNames, std::vector<std::string>{"API_KEY"});
  ASSERT_TRUE(source.failure.has_value());
  EXPECT_NE(source.failure->find("\u2022\u2022\u2022\u2022"), std::string::npos);
}

TEST(StatusSnapshot, MasksWhatTheLaunchLineHidesInTheServersOwnWords) {
  // Values that no shape gives away in free text: the launch line hides them by their flags.
  const std::string said = "Non-zero exit (2) \u2014 Error: refused --api-key hunter2pass -k kval123";
  auto s = declared("Code", "alpha", HealthState::broken, said);
  s.config.args = {"server.py", "--api-key", "hunter2pass", "-k", "kval123"};
  const auto group = groupOf({s}, HealthState::broken);
  const auto status = StatusSnapshot::build(inputsOf({s}, {group}));

  const std::string text = status.encoded();
  for (const char* value : {"hunter2pass", "kval123"}) {
    EXPECT_EQ(text.find(value), std::string::npos) << text;
  }
  const auto& server = entry(status, "alpha");
  // Only the values give way to four bullets; the flags and the rest of the sentence stay
  // readable. The launch line below is masked in the same places.
  EXPECT_EQ(server.sources.at(0).failure, "Non-zero exit (2) \u2014 Error: refused --api-key "
                                          "\u2022\u2022\u2022\u2022 -k \u2022\u2022\u2022\u2022");
  EXPECT_EQ(server.sources.at(0).target,
            "npx server.py --api-key \u2022\u2022\u2022\u2022 -k \u2022\u2022\u2022\u2022");
}

TEST(StatusSnapshot, MasksTheValuesAStartFilledInAndTakesOutInvisibleCharacters) {
  // Each value has an invisible direction character in its middle, so neither matches its known
  // form until those characters are taken out. Masking before the removal would let both through.
  const std::string said = "Non-zero exit (1) \u2014 key envExp-Marlin-\u200e7712 and hunter-V\u2066ex9-plum";
  auto s = declared("Code", "alpha", HealthState::broken, said);
  s.config.env = {{"EXPANDED_API_KEY", "${H_SECRET_ENV}"}, {"DB_PASSWORD", "hunter-Vex9-plum"}};
  // The config holds just the placeholder for this variable, so the value that the start filled in
  // has to be handed over separately.
  s.filledInSecrets = {"envExp-Marlin-7712"};
  const auto group = groupOf({s}, HealthState::broken);
  const auto status = StatusSnapshot::build(inputsOf({s}, {group}));
  EXPECT_EQ(entry(status, "alpha").sources.at(0).failure,
            "Non-zero exit (1) \u2014 key \u2022\u2022\u2022\u2022 and \u2022\u2022\u2022\u2022");
}

// The document is masked with the computer's known values: a server may print another's key, the
// environment's password, or a launch line may carry another entry's value.
TEST(StatusSnapshot, MasksEveryTextWithTheComputersKnownValues) {
  const std::string D = "\u2022\u2022\u2022\u2022";
  auto login = declared("Code", "login", HealthState::broken, "login rejected for Dipper-Wagtail-Accentor");
  login.config.args = {"serve", "Plover-Quail-Heron-Finch-Wren"};
  const auto group = groupOf({login}, HealthState::broken);
  auto inputs = inputsOf({login}, {group});
  // Built first without the known set as a control: nothing in this declaration names the value in
  // the text, so it shows. That proves the masking further down comes from the set.
  const auto withoutSet = StatusSnapshot::build(inputs);
  EXPECT_NE(withoutSet.encoded().find("Dipper-Wagtail-Accentor"), std::string::npos)
      << "the fault this guards against";
  inputs.known = std::make_shared<const SecretMask::KnownSet>(
      std::vector<std::string>{"Dipper-Wagtail-Accentor", "Plover-Quail-Heron-Finch-Wren"});
  const auto status = StatusSnapshot::build(inputs);
  const std::string text = status.encoded();
  EXPECT_EQ(text.find("Dipper"), std::string::npos) << text;
  EXPECT_EQ(text.find("Plover"), std::string::npos) << text;
  const auto& server = entry(status, "login");
  EXPECT_EQ(server.sources.at(0).failure, "login rejected for " + D);
  EXPECT_EQ(server.sources.at(0).target, "npx serve " + D);
  // server() takes the known values as an argument of its own, so building a single entry is
  // checked apart from build(). The raw pointer holds while inputs keeps the shared set.
  EXPECT_EQ(StatusSnapshot::server(group, {{login.config.id, &login}}, false, false, inputs.known.get())
                .sources.at(0)
                .failure,
            "login rejected for " + D);
}

// The group as a whole is healthy, so there is no reason to give; offIn names the one agent that
// has it off. The config path of that agent is still listed beside the other.
TEST(StatusSnapshot, ServerTurnedOffInSomeAgentsNamesThemInsteadOfAReason) {
  const auto on = declared("Code", "alpha");
  const auto off = declared("Cursor", "alpha", HealthState::off);
  const auto status = StatusSnapshot::build(inputsOf({on, off}, {groupOf({on, off}, HealthState::healthy)}));
  const auto& server = status.servers.at(0);
  EXPECT_FALSE(server.reason.has_value());
  EXPECT_EQ(server.offIn, std::vector<std::string>{"Cursor"});
  EXPECT_EQ(server.configPaths, (std::vector<std::string>{"/home/ana/.Code.json", "/home/ana/.Cursor.json"}));
}

TEST(StatusSnapshot, HiddenToolsAreMergedPerAgentAndOnlyWithSwitches) {
  const auto a = declared("Code", "alpha");
  auto b = declared("Cursor", "alpha");
  auto c = declared("Code", "alpha");
  // c is declared just like a, and the hidden lists are keyed by config id, so it needs an id of
  // its own to have its own list.
  c.config.id = "scan:/home/ana/p/.mcp.json:alpha";
  const auto group = groupOf({a, b, c}, HealthState::healthy, {"search", "fetch", "write"});
  const StatusSnapshot::HiddenByConfig hidden = {
      {a.config.id, {"write"}}, {b.config.id, {}}, {c.config.id, {"fetch", "write"}}};

  const auto byAgent = StatusSnapshot::hiddenByAgent(group, hidden);
  ASSERT_TRUE(byAgent.has_value());
  // a hides write and c hides fetch and write, both for the same agent, so they merge into one
  // entry with write once. b has an empty list and gets no entry; when that is all there is, the
  // result is unset.
  EXPECT_EQ(*byAgent, (std::map<std::string, std::vector<std::string>>{{"Claude Code", {"fetch", "write"}}}));
  EXPECT_FALSE(StatusSnapshot::hiddenByAgent(group, {{b.config.id, {}}}).has_value());

  auto inputs = inputsOf({a, b, c}, {group});
  EXPECT_FALSE(StatusSnapshot::build(inputs).servers.at(0).hiddenTools.has_value());
  // Without this hook the build above leaves hiddenTools out. The lambda refers to the local map,
  // which must outlive the build.
  inputs.hiddenTools = [&hidden](const ServerGroup&) { return hidden; };
  EXPECT_TRUE(StatusSnapshot::build(inputs).servers.at(0).hiddenTools.has_value());
}

TEST(StatusSnapshot, ToolCallsDropRepeatsSortByCallsAndNameTheLastDay) {
  const StatusSnapshot::UsageByTool usage = {{normalizedName("Fetch"), {3, 20000}},
                                             {normalizedName("search"), {7, std::nullopt}}};
  const auto calls = StatusSnapshot::toolCalls({"write", "Fetch", "search", "Fetch", "read"}, usage);
  // search comes first with 7 calls, then Fetch with 3, listed once though it was passed twice.
  // write and read have no usage, count as 0 and keep the order they were passed in. Day number
  // 20000, counted from the start of 1970, becomes the calendar day in the Fetch row, which also
  // keeps its capital letter although usage is looked up by normalized name.
  const std::vector<TorvikStatus::ToolCalls> expected = {{"search", 7, std::nullopt},
                                                         {"Fetch", 3, "2024-10-04"},
                                                         {"write", 0, std::nullopt},
                                                         {"read", 0, std::nullopt}};
  EXPECT_EQ(calls, expected);
}

// The hook is set throughout and the window alone decides: off drops both the window and the
// calls, even though usage could be had. The empty-engine test covers the opposite, a window
// without a hook.
TEST(StatusSnapshot, ToolCallsOnlyWhileUsageIsCounted) {
  const auto a = declared("Code", "alpha");
  auto inputs = inputsOf({a}, {groupOf({a}, HealthState::healthy, {"search"})});
  inputs.toolUsage = [](const ServerGroup&) {
    return StatusSnapshot::UsageByTool{{"search", {2, std::nullopt}}};
  };

  inputs.usageWindow = UsageWindow::off;
  auto status = StatusSnapshot::build(inputs);
  EXPECT_FALSE(status.usageWindow.has_value());
  EXPECT_FALSE(status.servers.at(0).toolCalls.has_value());

  inputs.usageWindow = UsageWindow::thirtyDays;
  status = StatusSnapshot::build(inputs);
  EXPECT_EQ(status.usageWindow, "30 days");
  ASSERT_TRUE(status.servers.at(0).toolCalls.has_value());
  EXPECT_EQ(status.servers.at(0).toolCalls->at(0).calls, 2);
}

// The counterpart of the empty list in the empty-engine test: a single record is enough, and it is
// passed on unchanged.
TEST(StatusSnapshot, PublishesAsksOnlyWhenThereAreSome) {
  auto inputs = inputsOf({}, {});
  AskRecord record;
  record.id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  record.server = "alpha";
  record.agent = "Claude Code";
  record.asked = kNow;
  inputs.asks = std::vector<AskRecord>{record};
  EXPECT_EQ(StatusSnapshot::build(inputs).asks, std::vector<AskRecord>{record});
}

} // namespace
} // namespace torvik::status_snapshot_test
