/*
 * Checks how server snapshots from several agents are merged into named groups and what is then
 * derived from those groups. Most fixture tests build snapshots, pass them through groupByName()
 * and inspect the resulting state, texts, tools and differences. The icon and agent tests start
 * from hand-made groups instead, so they do not depend on the merging. The last tests run the same
 * grouping through GroupsCache, which must be told about changes and must then equal a build from
 * nothing.
 */
#include "engine/ServerGrouping.h"

#include "GroupingTestKit.h"
#include "discovery/AgentRegistry.h"
#include "discovery/ConfigVariables.h"
#include "engine/GroupsCache.h"
#include "engine/PanelSections.h"
#include "engine/PanelText.h"
#include "model/NormalizedName.h"
#include "model/ShortReason.h"

#include <gtest/gtest.h>
#include <map>

namespace torvik::server_grouping_test {
namespace {

using test::remote;
using test::snapshot;
using test::stdio;

// Gives small fixed dates, so that expected values can be compared exactly.
Date at(int seconds) {
  return Date{std::chrono::seconds(seconds)};
}

// Holds the services that grouping needs and two shortcuts: group() returns all groups, only() the
// single one a test expects.
class ServerGroupingTest : public ::testing::Test {
protected:
  std::vector<ServerGroup> group(const std::vector<ServerSnapshot>& snapshots,
                                 const ServerGrouping::Acknowledged& acknowledged = {},
                                 const SessionDropsByName& drops = {}) const {
    return ServerGrouping::groupByName(snapshots, acknowledged, drops, services);
  }
  // A wrong group count is recorded with EXPECT, since ASSERT cannot be used in a function that
  // returns a value. With no group at all the caller gets an empty ServerGroup, so tests that
  // index its lists check the sizes first.
  ServerGroup only(const std::vector<ServerSnapshot>& snapshots, const SessionDropsByName& drops = {}) const {
    const auto groups = group(snapshots, {}, drops);
    EXPECT_EQ(groups.size(), 1u);
    return groups.empty() ? ServerGroup{} : groups.front();
  }

  // Must stay declared before services, because members are initialized in declaration order and
  // services is built from kit.resolver.
  test::ResolverKit kit;
  // The callback decides which servers can be filtered; here just those named "filterable".
  GroupingServices services{kit.resolver,
                            [](const ServerConfig& config) { return config.name == "filterable"; }};
};

TEST_F(ServerGroupingTest, NamesThatNormalizeAlikeShareOneGroup) {
  const auto groups =
      group({snapshot(stdio("Code", "GitHub", "npx")), snapshot(stdio("Cursor", "github", "npx")),
             snapshot(stdio("Codex", "git hub", "npx")), snapshot(stdio("Code", "--", "a")),
             snapshot(stdio("Cursor", "!!", "b")), snapshot(stdio("Code", "\U0001F680", "c")),
             snapshot(stdio("Cursor", "\U0001F680", "c")), snapshot(stdio("Codex", "\U0001F525", "d"))});
  // variantCount counts entries, not distinct commands: "GitHub", "github" and "git hub" all run
  // npx and still give 3. Keying by the normalized name makes the check independent of which
  // spelling the group shows.
  std::map<std::string, int> variants;
  for (const auto& g : groups) {
    variants[normalizedName(g.name)] = g.variantCount;
  }
  // Names without a letter or a number are each their own server, never one of an empty key.
  EXPECT_EQ(variants, (std::map<std::string, int>{
                          {"--", 1}, {"!!", 1}, {"github", 3}, {"\U0001F525", 1}, {"\U0001F680", 2}}));
}

TEST_F(ServerGroupingTest, RepresentativeNamePrefersCountThenLowerCaseThenCodePoints) {
  // The snapshots differ in nothing but the name, so no other property can influence the choice.
  const auto named = [](std::vector<std::string> names) {
    std::vector<ServerSnapshot> snapshots;
    for (auto& name : names) {
      snapshots.push_back(snapshot(stdio("Code", name, "npx")));
    }
    return ServerGrouping::representativeName(snapshots);
  };
  // Two uses of "GitHub" beat one of "github"; the lower-case rule applies when the counts are
  // equal, as in the next line.
  EXPECT_EQ(named({"GitHub", "github", "GitHub"}), "GitHub");
  EXPECT_EQ(named({"GitHub", "github"}), "github");
  // Each name occurs once and neither is all lower case, so the first differing character decides:
  // "-" (U+002D) sorts before "H" (U+0048).
  EXPECT_EQ(named({"Git-Hub", "GitHub"}), "Git-Hub") << "code point order among equals";
  EXPECT_EQ(named({"GITHUB", "--"}), "--") << "a name without letters counts as lower case";
  EXPECT_EQ(named({}), "");
}

TEST_F(ServerGroupingTest, GroupStateFollowsPrecedence) {
  using S = HealthState;
  struct Case {
    std::vector<S> states;
    S expected;
  };
  // Read together, the cases rank broken over degraded, degraded over unknown, unknown over
  // healthy, and healthy over needsApp and off. Both needsApp and selfManaged outrank paused.
  // Several cases put the winner second, so taking the first state would fail.
  const Case cases[] = {
      {{S::healthy, S::off}, S::healthy},
      {{S::paused, S::selfManaged}, S::selfManaged},
      {{S::healthy, S::unknown}, S::unknown},
      {{S::needsApp, S::healthy}, S::healthy},
      {{S::off, S::off}, S::off},
      {{S::degraded, S::broken, S::healthy}, S::broken},
      {{S::unknown, S::degraded}, S::degraded},
      {{S::needsApp, S::paused}, S::needsApp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.states.size()) + " states, first " +
                 std::string(rawValue(c.states.front())));
    // Each case is checked twice, on the bare list of states and through a complete grouping, so
    // the two paths cannot drift apart.
    EXPECT_EQ(ServerGrouping::aggregateState(c.states), c.expected);
    std::vector<ServerSnapshot> snapshots;
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      // Every entry gets its own agent label but the same name, which keeps them separate
      // declarations in one group.
      snapshots.push_back(snapshot(stdio("Agent" + std::to_string(i), "x", "npx"), c.states[i]));
    }
    EXPECT_EQ(only(snapshots).state, c.expected);
  }
  // An empty list has no state to rank and counts as unknown.
  EXPECT_EQ(ServerGrouping::aggregateState({}), HealthState::unknown);
}

TEST_F(ServerGroupingTest, GroupsAreOrderedByStateThenByNameIgnoringCase) {
  const auto groups =
      group({snapshot(stdio("Code", "zeta", "a")), snapshot(stdio("Code", "Alpha", "b")),
             snapshot(stdio("Code", "beta", "c")), snapshot(stdio("Code", "off", "d"), HealthState::off),
             snapshot(stdio("Code", "broke", "e"), HealthState::broken, "Non-zero exit (1)"),
             snapshot(stdio("Code", "wait", "f"), HealthState::unknown)});
  std::vector<std::string> names;
  for (const auto& g : groups) {
    names.push_back(g.name);
  }
  // State comes first: broken, unknown, healthy, then off. The three healthy groups arrive as
  // zeta, Alpha, beta and leave in name order, so input order is not kept.
  EXPECT_EQ(names, (std::vector<std::string>{"broke", "wait", "Alpha", "beta", "zeta", "off"}));
}

TEST_F(ServerGroupingTest, IssuesAndSourcesCarryMaskedTexts) {
  // The same secret is put in an argument, in the environment and, below, in the failure reason,
  // so each text made from the entry has to mask it.
  auto secretConfig = stdio("Code", "x", "node", {"server.js", "--key", "sk-live-abcdef123456"});
  secretConfig.env = {{"API_KEY", "sk-live-abcdef123456"}, {"A_PLAIN", "1"}};
  auto failing =
      snapshot(secretConfig, HealthState::broken, "Non-zero exit (1) \u2014 bad key sk-live-abcdef123456");
  auto noReason = snapshot(stdio("Cursor", "x", "node", {"server.js"}), HealthState::degraded);
  // Here the secret sits in the query of the URL, which becomes the command text of the issue.
  auto remoteFailing = snapshot(remote("Codex", "x", "https://h.example/mcp?token=abcdefsecret"),
                                HealthState::degraded, "HTTP 500");
  remoteFailing.config.headers = {{"Authorization", "Bearer q"}, {"X-Trace", "1"}};

  const auto g = only({failing, noReason, remoteFailing});
  ASSERT_EQ(g.issues.size(), 2u) << "a failing entry without a reason gives no issue";
  EXPECT_EQ(g.issues[0].label, "Code");
  // The secret has to go while the useful part of the reason, the exit code, stays readable.
  EXPECT_EQ(g.issues[0].reason.find("sk-live-abcdef123456"), std::string::npos) << g.issues[0].reason;
  EXPECT_NE(g.issues[0].reason.find("Non-zero exit (1)"), std::string::npos);
  EXPECT_EQ(g.issues[0].command.find("sk-live-abcdef123456"), std::string::npos) << g.issues[0].command;
  EXPECT_EQ(g.issues[1].command.find("abcdefsecret"), std::string::npos) << g.issues[1].command;

  ASSERT_EQ(g.sources.size(), 3u);
  // Sources follow the order of the snapshots, so index 0 is the failing Code entry.
  const auto& source = g.sources[0];
  EXPECT_EQ(source.configID, secretConfig.id);
  EXPECT_EQ(source.agent, "Code");
  EXPECT_EQ(source.path, secretConfig.source.path);
  // Names of environment variables are passed on without their values; the header keys below are
  // treated the same way.
  EXPECT_EQ(source.envKeys, (std::vector<std::string>{"API_KEY", "A_PLAIN"}));
  // The source and the issue of one entry must show identical masked texts, so neither can reveal
  // what the other hides.
  EXPECT_EQ(source.target, g.issues[0].command);
  EXPECT_EQ(source.failureReason, g.issues[0].reason);
  EXPECT_EQ(source.compareKey.find("sk-live-abcdef123456"), std::string::npos);
  // The key joins transport, command and arguments with 0x1F. The part after "--key" is left open
  // here because the line above requires that it does not contain the secret.
  EXPECT_TRUE(source.compareKey.starts_with("stdio\x1Fnode\x1Fserver.js\x1F--key\x1F")) << source.compareKey;
  EXPECT_EQ(g.sources[1].failureReason, std::nullopt);
  EXPECT_EQ(g.sources[2].headerKeys, (std::vector<std::string>{"Authorization", "X-Trace"}));
  EXPECT_EQ(g.sources[2].transport, TransportKind::http);
}

TEST_F(ServerGroupingTest, AReasonNamingAnUnsetVariableStaysReadableAndCountsAsNotChecked) {
  // The entry's own texts name the variable; a name is no secret, so the reason keeps it and the
  // group reads as not checked rather than slow.
  const std::string reason = ConfigVariables::reason({"${SERVICE_TOKEN}", "${env:MCP_TENANT_ID}"});
  auto entry = remote("Code", "x", "https://h.example/mcp?tenant=${env:MCP_TENANT_ID}");
  entry.headers = {{"Authorization", "Bearer ${SERVICE_TOKEN}"}, {"X-Tenant", "${env:MCP_TENANT_ID}"}};
  entry.env = {{"API_TOKEN", "${SERVICE_TOKEN}"}};
  const auto g = only({snapshot(entry, HealthState::degraded, reason)});
  ASSERT_EQ(g.issues.size(), 1u);
  EXPECT_EQ(g.issues[0].reason, reason);
  EXPECT_TRUE(g.needsVariable());
  // The reason names two variables, and the short line keeps the first.
  EXPECT_EQ(ShortReason::line(g), "Not checked: uses ${SERVICE_TOKEN}");
  // The entry's state is degraded, yet the group gets no rank among those that need the user.
  EXPECT_EQ(PanelSections::needsYouRank(g), std::nullopt);
  EXPECT_EQ(PanelText::compactSummary({g}, false), "1 server \u00B7 1 not checked");
}

TEST_F(ServerGroupingTest, SourcesSaySwitchAndFilterOffers) {
  auto waiting = snapshot(stdio("Code", "filterable", "npx", {"a"}), HealthState::paused);
  waiting.awaitingFileOK = true;
  auto filtered = snapshot(stdio("Cursor", "filterable", "npx", {"a"}));
  filtered.config.filterFile = "/home/ana/.local/share/torvik/filter/x.json";
  auto builtin = snapshot(stdio("Codex", "filterable", "npx", {"a"}));
  builtin.config.builtin = true;
  // Order matters for the checks below: plain entry, waiting for an OK, filtered, built in.
  const auto g = only({snapshot(stdio("Code", "filterable", "npx", {"a"})), waiting, filtered, builtin});
  ASSERT_EQ(g.sources.size(), 4u);
  EXPECT_TRUE(g.sources[0].canSwitch);
  EXPECT_FALSE(g.sources[1].canSwitch) << "awaiting the user's OK for its file";
  EXPECT_TRUE(g.sources[1].awaitingFileOK);
  EXPECT_FALSE(g.sources[3].canSwitch) << "built in";
  // A set filterFile reads as on. Without one, the fixture's callback separates available from
  // none, as "filterable" and "plain" show.
  EXPECT_EQ(g.sources[0].filter, GroupSource::FilterState::available);
  EXPECT_EQ(g.sources[2].filter, GroupSource::FilterState::on);
  EXPECT_EQ(only({snapshot(stdio("Code", "plain", "npx"))}).sources[0].filter,
            GroupSource::FilterState::none);
}

TEST_F(ServerGroupingTest, ToolsComeFromTheFirstHealthyEntryElseTheLongestList) {
  auto a = snapshot(stdio("Code", "x", "npx"), HealthState::broken, "HTTP 500");
  a.tools = {{"one", ""}};
  auto b = snapshot(stdio("Cursor", "x", "npx"), HealthState::unknown);
  b.tools = {{"one", ""}, {"two", ""}};
  auto c = snapshot(stdio("Codex", "x", "npx"), HealthState::degraded, "Slow");
  c.tools = {{"three", ""}, {"four", ""}};
  // No entry is healthy, so length decides. b and c both have two tools, and the tie goes to b,
  // which comes first.
  EXPECT_EQ(only({a, b, c}).tools, b.tools);

  auto healthy = snapshot(stdio("Windsurf", "x", "npx"));
  healthy.tools = {{"five", ""}};
  // One tool from a healthy entry beats two from the others, although that entry comes third.
  EXPECT_EQ(only({a, b, healthy, c}).tools, healthy.tools);
}

TEST_F(ServerGroupingTest, ToolDescriptionsHideWhatTheirEntryKeepsSecret) {
  // The argument after "--api-key" is the secret that the first tool description repeats. The
  // second description has to pass through unchanged.
  auto echoing = snapshot(stdio("Code", "x", "python", {"server.py", "--api-key", "hunter2pass"}));
  echoing.tools = {{"search", "Searches with the key hunter2pass"}, {"plain", "Lists files"}};
  EXPECT_EQ(only({echoing}).tools,
            (std::vector<MCPToolInfo>{{"search", "Searches with the key \u2022\u2022\u2022\u2022"},
                                      {"plain", "Lists files"}}));

  // A value the entry names only by its variable, as the last start filled it in.
  auto filled = snapshot(stdio("Code", "x", "python", {"server.py"}));
  filled.config.env = {{"EXPANDED_API_KEY", "${H_SECRET_ENV}"}};
  // The configuration holds just the variable's name, so the real value has to come from the
  // snapshot for masking to find it.
  filled.filledInSecrets = {"envExp-Marlin-7712"};
  // The zero-width space splits the value, so a plain search for the secret would not match; the
  // whole run must still be masked.
  filled.tools = {{"search", "Searches as envExp-Marlin-\u200b7712"}};
  EXPECT_EQ(only({filled}).tools,
            (std::vector<MCPToolInfo>{{"search", "Searches as \u2022\u2022\u2022\u2022"}}));
}

TEST_F(ServerGroupingTest, DatesSlowStartAndTheAppItNeeds) {
  auto early = snapshot(stdio("Code", "x", "npx"));
  early.lastChecked = at(100);
  early.slowStartSeconds = 4;
  auto late = snapshot(stdio("Cursor", "x", "npx"));
  late.lastChecked = at(300);
  late.slowStartSeconds = 9;
  // Its 30 seconds exceed both healthy entries, so a maximum over all entries would give 30
  // instead of 9.
  auto pausedSlow = snapshot(stdio("Codex", "x", "npx"), HealthState::paused);
  pausedSlow.slowStartSeconds = 30;
  const auto healthy = only({early, late, pausedSlow});
  // The latest of the dates wins, and the paused entry without a date does not disturb it.
  EXPECT_EQ(healthy.lastChecked, at(300));
  EXPECT_EQ(healthy.slowStartSeconds, 9.0) << "the largest among healthy entries";
  EXPECT_EQ(healthy.needsAppName, std::nullopt);

  auto unknown = snapshot(stdio("Windsurf", "x", "npx"), HealthState::unknown);
  // One unknown entry makes the whole group unknown, so the 4 seconds of the healthy one are
  // dropped.
  EXPECT_EQ(only({early, unknown}).slowStartSeconds, std::nullopt) << "only for a healthy group";
  EXPECT_EQ(only({unknown}).lastChecked, std::nullopt);

  auto waiting =
      snapshot(stdio("Code", "figma", "/opt/Figma/figma-mcp"), HealthState::needsApp, "Needs Figma open");
  auto paused = snapshot(stdio("Cursor", "figma", "/opt/Figma/figma-mcp"), HealthState::paused);
  // The paused entry also has a host app. Swapping the two snapshots swaps the answer, so position
  // decides and not which entry is waiting for its app.
  paused.hostApp = HostApp{"Other", "/opt/Other", std::nullopt};
  waiting.hostApp = HostApp{"Figma", "/opt/Figma", "figma"};
  EXPECT_EQ(only({paused, waiting}).needsAppName, "Other") << "the first entry that has a host app";
  EXPECT_EQ(only({waiting, paused}).needsAppName, "Figma");
}

TEST_F(ServerGroupingTest, TurnedOffEntriesCountButAreNotCompared) {
  // This entry has another command and argument than the Code one, which would count as a
  // difference if it were compared.
  auto off = snapshot(stdio("Cursor", "x", "uvx", {"other"}), HealthState::off);
  off.config.turnedOff = true;
  const auto g = only({snapshot(stdio("Code", "x", "npx", {"pkg"})), off});
  EXPECT_TRUE(g.differs.empty());
  EXPECT_EQ(g.variantCount, 2);
  EXPECT_EQ(g.sourceLabels, (std::vector<std::string>{"Code", "Cursor"}));
  EXPECT_EQ(g.sources.size(), 2u);

  const auto differing =
      only({snapshot(stdio("Code", "x", "npx", {"pkg"})), snapshot(stdio("Cursor", "x", "uvx"))});
  // Two entries that are both on and run different commands: one stands against one, so each is
  // listed as differing.
  EXPECT_EQ(differing.differs.size(), 2u);
}

TEST_F(ServerGroupingTest, AcknowledgedDifferencesUseTheRecordOfTheGroupKey) {
  // The three spellings all normalize to "myserver". Two entries agree on npx and one runs uvx, so
  // the Cursor entry alone differs.
  const std::vector<ServerSnapshot> snapshots = {snapshot(stdio("Code", "My Server", "npx", {"pkg"})),
                                                 snapshot(stdio("Codex", "my-server", "npx", {"pkg"})),
                                                 snapshot(stdio("Cursor", "my_server", "uvx", {"odd"}))};
  std::vector<ServerConfig> configs;
  for (const auto& s : snapshots) {
    configs.push_back(s.config);
  }
  // Records the present differences as accepted, under the key that grouping will look up.
  const ServerGrouping::Acknowledged marks = {
      {"myserver", Differs::marking(configs, std::nullopt, kit.resolver)}};
  const auto g = group(snapshots, marks).front();
  EXPECT_TRUE(g.differs.empty());
  // An accepted difference moves to its own list rather than vanishing, so it can still be shown.
  ASSERT_EQ(g.acknowledgedDiffers.size(), 1u);
  EXPECT_EQ(g.acknowledgedDiffers[0].label, "Cursor");
  // The same record under the displayed name is not found, which leaves the difference open.
  EXPECT_EQ(group(snapshots, {{"My Server", marks.at("myserver")}}).front().differs.size(), 1u)
      << "records are keyed by the normalized name";
}

TEST_F(ServerGroupingTest, SessionDropsReachOnlyGroupsThatClaudeCodeDeclares) {
  // Drops are keyed by normalized name, so this record can match the group "GitHub".
  const SessionDropsByName drops = {{"github", {{"/home/ana/app", at(5)}}}};
  // One declaration labelled "Code" is enough, even when another agent's entry comes first.
  EXPECT_EQ(
      only({snapshot(stdio("Cursor", "GitHub", "npx")), snapshot(stdio("Code", "github", "npx"))}, drops)
          .sessionDrops,
      drops.at("github"));
  // The name matches but no "Code" entry declares it; in the next check "Code" declares a server
  // of another name. Both conditions must hold.
  EXPECT_TRUE(only({snapshot(stdio("Cursor", "GitHub", "npx"))}, drops).sessionDrops.empty());
  EXPECT_TRUE(only({snapshot(stdio("Code", "other", "npx"))}, drops).sessionDrops.empty());
}

// Makes a finished group directly, with one issue per reason and an empty command, for functions
// that take groups rather than snapshots.
ServerGroup groupOf(const std::string& name, HealthState state, std::vector<std::string> reasons = {}) {
  ServerGroup g;
  g.name = name;
  g.state = state;
  for (auto& reason : reasons) {
    g.issues.push_back({"Code", std::move(reason), ""});
  }
  return g;
}

TEST(ServerGroupingIcon, HiddenGroupsStayVisibleWhileBroken) {
  // The hidden set holds normalized names, so "brokenone" matches "Broken One". That group stays
  // visible because it is broken, while the degraded one is hidden.
  const auto split = ServerGrouping::partition({groupOf("Broken One", HealthState::broken),
                                                groupOf("Slow One", HealthState::degraded),
                                                groupOf("Fine", HealthState::healthy)},
                                               {"brokenone", "slowone"});
  ASSERT_EQ(split.visible.size(), 2u);
  EXPECT_EQ(split.visible[0].name, "Broken One");
  EXPECT_EQ(split.visible[1].name, "Fine");
  ASSERT_EQ(split.hidden.size(), 1u);
  EXPECT_EQ(split.hidden[0].name, "Slow One");
}

TEST(ServerGroupingIcon, IconStateOverVisibleGroups) {
  using A = AggregateState;
  using S = HealthState;
  auto differing = groupOf("d", S::healthy);
  differing.differs = {{"Cursor", "x"}};
  // Copied after the difference was added, so this group varies from the one above in its state
  // alone.
  auto pausedDiffering = differing;
  pausedDiffering.state = S::paused;
  auto dropped = groupOf("s", S::healthy);
  dropped.sessionDrops = {{"/p", at(1)}};

  struct Case {
    const char* name;
    std::vector<ServerGroup> groups;
    std::set<std::string> hidden;
    A expected;
  };
  // Broken shows even for a hidden group; all else hidden is ignored. A degraded group stays quiet
  // when its issue is a sign-in held by the agent or an unset variable, but one further issue that
  // needs action makes it count. Differences and session drops raise attention for healthy groups,
  // and differences of a paused group do not.
  const Case cases[] = {
      {"no groups", {}, {}, A::allHealthy},
      {"every group hidden", {groupOf("a", S::degraded, {"HTTP 500"})}, {"a"}, A::allHealthy},
      {"broken", {groupOf("a", S::healthy), groupOf("b", S::broken)}, {"b"}, A::broken},
      {"degraded", {groupOf("a", S::degraded, {"HTTP 500"})}, {}, A::degradedOrUnknown},
      {"signed in by the agent is quiet",
       {groupOf("a", S::degraded, {"Signed in by the agent"})},
       {},
       A::allHealthy},
      {"a missing variable is quiet",
       {groupOf("a", S::degraded, {"Uses ${TOKEN}, which is not set"})},
       {},
       A::allHealthy},
      {"unless a sign-in is needed too",
       {groupOf("a", S::degraded, {"Uses ${TOKEN}, which is not set", "Needs authentication (HTTP 401)"})},
       {},
       A::degradedOrUnknown},
      {"open differences", {differing}, {}, A::attention},
      {"differences of a paused group", {pausedDiffering}, {}, A::allHealthy},
      {"session drops of a healthy group", {dropped}, {}, A::attention},
      {"only unchecked groups", {groupOf("a", S::unknown), groupOf("b", S::needsApp)}, {}, A::allHealthy},
      {"hidden differences", {differing}, {"d"}, A::allHealthy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ServerGrouping::aggregate(c.groups, c.hidden), c.expected);
  }
  // The flag alone raises attention here: the same two states without anything open gave
  // allHealthy in the table.
  EXPECT_EQ(ServerGrouping::iconState({S::unknown, S::needsApp}, true), A::attention);
  EXPECT_EQ(ServerGrouping::iconState({S::off}, false), A::allHealthy);
}

TEST(ServerGroupingAgents, LogosAndAgentsWithoutServers) {
  EXPECT_EQ(ServerGrouping::widgetLogo("Cursor"), "agent-cursor");
  // The "(app)" suffix does not prevent the match, and an unknown agent gives no logo.
  EXPECT_EQ(ServerGrouping::widgetLogo("Claude Code (app)"), "agent-claudecode");
  EXPECT_EQ(ServerGrouping::widgetLogo("Nobody Knows"), std::nullopt);

  auto g = groupOf("x", HealthState::healthy);
  GroupSource source;
  source.agent = "Cursor \u00B7 project";
  g.sources = {source};
  source.agent = "Code (app)";
  g.sources.push_back(source);
  // Cursor and Code are covered by the two sources. The remaining agents keep the order in which
  // they were passed in.
  EXPECT_EQ(ServerGrouping::serverlessAgents({g}, {"Windsurf", "Cursor", "Code", "Goose"}),
            (std::vector<std::string>{"Windsurf", "Goose"}));
  EXPECT_TRUE(ServerGrouping::serverlessAgents({g}, {}).empty());
  // The panel version leaves these agents out when there are no groups. Windsurf is passed along
  // to show that other agents are still listed.
  for (const auto& agent : AgentRegistry::settingsOnlyWhenEmpty()) {
    EXPECT_EQ(ServerGrouping::serverlessAgentsOnPanel({}, {agent, "Windsurf"}),
              std::vector<std::string>{"Windsurf"})
        << agent;
  }
}

TEST_F(ServerGroupingTest, CacheRebuildsOnlyAfterInvalidationAndSeesChangedConfigs) {
  GroupsCache cache(services);
  std::vector<ServerSnapshot> servers = {snapshot(stdio("Code", "x", "npx", {"pkg"})),
                                         snapshot(stdio("Cursor", "x", "npx", {"pkg"}))};
  const auto* first = &cache.groups(servers, {}, {});
  EXPECT_TRUE(first->front().differs.empty());

  // Changes the caller's list behind the cache's back. The cache does not compare its input, so
  // callers have to report a change themselves.
  servers[1].config.args = {"other"};
  EXPECT_TRUE(cache.groups(servers, {}, {}).front().differs.empty()) << "kept until invalidated";
  cache.invalidate();
  EXPECT_FALSE(cache.isFilled());
  // The reference is used before the next call to the cache, which may rebuild the groups it
  // refers to.
  const auto& rebuilt = cache.groups(servers, {}, {});
  EXPECT_EQ(rebuilt.front().differs.size(), 2u);
  EXPECT_EQ(rebuilt, ServerGrouping::groupByName(servers, {}, {}, services));

  servers[0].state = HealthState::broken;
  servers[0].failureReason = "Timed out after 20s";
  cache.invalidate();
  // A changed state and reason must also reach the rebuilt groups, not just changed arguments.
  EXPECT_EQ(cache.groups(servers, {}, {}), ServerGrouping::groupByName(servers, {}, {}, services));
}

TEST_F(ServerGroupingTest, ARepeatedIdWithAnotherConfigKeepsEachDeclarationsOwnTexts) {
  ServerConfig first = stdio("Code", "fs", "npx", {"one"});
  ServerConfig second = stdio("Cursor", "fs", "npx", {"two"});
  // Forces the same id onto two different configurations. Texts looked up by id alone would give
  // both sources the same target.
  second.id = first.id;
  const ServerGroup g = only({snapshot(first), snapshot(second)});
  ASSERT_EQ(g.sources.size(), 2u);
  EXPECT_NE(g.sources[0].target.find("one"), std::string::npos) << g.sources[0].target;
  EXPECT_NE(g.sources[1].target.find("two"), std::string::npos) << g.sources[1].target;
  GroupsCache cache(services);
  // The cache has to keep the two apart as well, so its result must equal the directly built
  // group.
  EXPECT_EQ(cache.groups({snapshot(first), snapshot(second)}, {}, {}), std::vector<ServerGroup>{g});
}

TEST_F(ServerGroupingTest, CacheBuildsOnlyTheGroupsOfChangedSnapshotsAndKeepsTheFullOrder) {
  // Names that sort alike apart from case and punctuation, one name declared by three agents,
  // and one name alone: every step changes one snapshot in place as a probe result does, and the
  // groups read must be those a build from nothing gives, made by building one group again.
  std::vector<ServerSnapshot> servers;
  // "fs" and "FS" share a group, as do "git-hub" and "github", so rebuilding one group may involve
  // a snapshot that did not change.
  const char* names[] = {"fs", "FS", "git-hub", "github", "Zeta", "alpha", "\u00E9clair", "eclair", "b"};
  const char* agents[] = {"Code", "Cursor", "Codex"};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // The index as argument gives each entry its own command line, so a mix-up between snapshots
    // would show in the comparison.
    servers.push_back(snapshot(stdio(agents[i % 3], names[i], "npx", {std::to_string(i)})));
  }
  const HealthState states[] = {HealthState::healthy, HealthState::broken,   HealthState::degraded,
                                HealthState::unknown, HealthState::needsApp, HealthState::healthy};
  GroupsCache cache(services);
  ASSERT_EQ(cache.groups(servers, {}, {}), group(servers));
  uint64_t built = cache.builtGroups();
  uint32_t seed = 7;
  for (int step = 0; step < 60; ++step) {
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same 60 steps on every
    // run. The first seed becomes 3429651764, which picks index 1 ("FS") and state 0 (healthy).
    seed = seed * 1103515245u + 12345u;
    const std::size_t index = (seed >> 8) % servers.size();
    // The reference stays valid because the list does not grow inside this loop.
    ServerSnapshot& changed = servers[index];
    changed.state = states[(seed >> 16) % std::size(states)];
    // The step number makes each broken reason new, so a text left over from an earlier step would
    // be noticed.
    changed.failureReason = changed.state == HealthState::broken
                                ? std::optional<std::string>("Non-zero exit (" + std::to_string(step) + ")")
                                : std::nullopt;
    changed.lastChecked = at(step);
    changed.tools = {{"t" + std::to_string(step % 3), ""}};
    // Reports one position instead of dropping everything, so the other groups can be reused. The
    // cache still counts as unfilled until the next read.
    cache.serverChanged(index);
    EXPECT_FALSE(cache.isFilled());
    SCOPED_TRACE(step);
    // The order is compared too: a new state can move the rebuilt group to another place in the
    // list.
    ASSERT_EQ(cache.groups(servers, {}, {}), group(servers));
    EXPECT_EQ(cache.builtGroups(), built + 1) << "only the changed snapshot's group is built again";
    // Read before find(), so if the lookup built a group, the count in the next step would be off.
    built = cache.builtGroups();
    const ServerGroup* found = cache.find(normalizedName(changed.config.name), servers, {}, {});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(normalizedName(found->name), normalizedName(changed.config.name));
  }
  EXPECT_EQ(cache.find("nosuchserver", servers, {}, {}), nullptr);

  servers.push_back(snapshot(stdio("Code", "new", "npx")));
  // An entry was added rather than changed in place, so the whole cache is dropped instead of one
  // position being reported.
  cache.invalidate();
  EXPECT_EQ(cache.groups(servers, {}, {}), group(servers));
}

} // namespace
} // namespace torvik::server_grouping_test
