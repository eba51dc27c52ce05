/*
 * Guards the built-in data of demo mode: when the mode is on, which servers it declares, what
 * probing them returns and which preferences it seeds. The pieces are tied together by ids of the
 * form label:name, so the configs, probe results and hidden tools have to agree on them. Several
 * tests check such links or fixed counts, and adding or renaming a demo server usually means
 * changing more than one of them. Preferences are seeded into an in-memory store and then read
 * back.
 */
#include "model/DemoData.h"

#include "model/AppPreferences.h"
#include "model/NormalizedName.h"
#include "platform/MemoryDefaults.h"
#include "platform/Paths.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace torvik::demo_data_test {
namespace {

TEST(DemoData, IsActiveForTheArgumentOrTheVariable) {
  struct Case {
    std::vector<std::string> arguments;
    TextMap environment;
    bool expected;
  };
  // The argument must be exactly "--demo", so "--demo-widgets" does not count. The variable must
  // be exactly "1": neither "true" nor an empty value turns the mode on.
  const std::vector<Case> cases = {
      {{"torvik", "--demo"}, {}, true},
      {{"torvik"}, {{"TORVIK_DEMO", "1"}}, true},
      {{"torvik"}, {}, false},
      {{"torvik", "--demo-widgets"}, {}, false},
      {{"torvik"}, {{"TORVIK_DEMO", "true"}}, false},
      {{"torvik"}, {{"TORVIK_DEMO", ""}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DemoData::isActive(c.arguments, c.environment), c.expected);
  }
}

TEST(DemoData, EveryThrowAwayStoreStartsEmpty) {
  const auto first = DemoData::makeThrowawayDefaults();
  // The first store is still alive and holds a value when the second is made. Both go by the same
  // suite name, so a store shared by name would carry "dark" over and fail the emptiness check.
  first->set("appTheme", "dark");
  const auto second = DemoData::makeThrowawayDefaults();
  EXPECT_EQ(second->suiteName(), "com.torvik.app.demo");
  EXPECT_TRUE(second->dictionaryRepresentation().empty());
}

TEST(DemoData, ConfigsDeclareFourteenServersAcrossSevenAgents) {
  const auto& configs = DemoData::configs();
  // The 17 entries hold 16 distinct names because stripe is declared twice. Taking away the two
  // turned-off servers, puppeteer and sqlite, leaves the fourteen of the test's name. The count is
  // asserted because entries 15 and 16 are indexed further down.
  ASSERT_EQ(configs.size(), 17u);
  std::set<std::string> agents;
  std::set<std::string> names;
  for (const ServerConfig& config : configs) {
    // Probe results and hidden tools are looked up by this id, so it must be built from the label
    // and name of the same entry.
    EXPECT_EQ(config.id, config.source.label + ":" + config.name);
    EXPECT_EQ(config.transport, TransportKind::stdio);
    EXPECT_TRUE(config.env.empty());
    // All four must be unset: the demo servers are plain stdio commands without a url, built-in
    // flag, project or list-form command.
    EXPECT_FALSE(config.url || config.builtin || config.projectPath || config.commandWasList);
    EXPECT_EQ(config.source.path.substr(0, 2), "~/");
    // Each file is shown where the agent keeps it on Linux, not where it would on another system.
    const std::string relative = config.source.path.substr(2);
    EXPECT_EQ(Paths("/h").resolveHomeRelative(relative), std::filesystem::path("/h") / relative)
        << config.source.path;
    agents.insert(config.source.label);
    names.insert(config.name);
  }
  EXPECT_EQ(agents.size(), 7u);
  EXPECT_EQ(names.size(), 16u);
  EXPECT_EQ(configs.front().id, "Code:github");
  EXPECT_EQ(configs.front().args, (std::vector<std::string>{"-y", "@modelcontextprotocol/server-github"}));
  // stripe's second declaration follows the first and launches it differently.
  const auto stripe =
      std::find_if(configs.begin(), configs.end(), [](auto& c) { return c.id == "Cursor:stripe"; });
  ASSERT_NE(stripe + 1, configs.end());
  EXPECT_EQ((stripe + 1)->id, "Claude Desktop:stripe");
  EXPECT_EQ((stripe + 1)->command, "stripe-mcp");
  EXPECT_EQ((stripe + 1)->args, (std::vector<std::string>{"--tools=all"}));
  // The two turned-off servers close the list.
  EXPECT_EQ(configs[15].id, "Goose:puppeteer");
  EXPECT_EQ(configs[16].id, "Grok:sqlite");
  EXPECT_TRUE(configs[15].turnedOff && configs[16].turnedOff);
  EXPECT_EQ(std::count_if(configs.begin(), configs.end(), [](auto& c) { return c.turnedOff; }), 2);
}

TEST(DemoData, ProbeResults) {
  const auto& results = DemoData::probeResultsByID();
  // Fifteen matches the 17 declarations less the two turned-off ones.
  EXPECT_EQ(results.size(), 15u);
  // Both stripe declarations offer the same tools although they are launched differently, so the
  // difference lies in their setup and not in what they provide.
  EXPECT_EQ(results.at("Cursor:stripe").tools, results.at("Claude Desktop:stripe").tools);
  EXPECT_EQ(results.at("Claude Desktop:stripe").state, HealthState::healthy);
  EXPECT_EQ(results.at("Code:github").tools->size(), 8u);
  struct Broken {
    const char* id;
    const char* reason;
    bool transient;
    bool attention;
  };
  // The two flags are independent of the broken state: the time-out is transient, the 401 needs
  // attention, and the refused connection is neither. A failed probe carries no tool list at all,
  // which is not the same as an empty one.
  for (const Broken& b :
       {Broken{"Goose:figma", "Timed out after 10s", true, false},
        Broken{"Hermes:notion", "Needs authentication (HTTP 401)", false, true},
        Broken{"Codex:postgres", "Non-zero exit (1) — Error: connect ECONNREFUSED 127.0.0.1:5432", false,
               false}}) {
    SCOPED_TRACE(b.id);
    const ProbeResult& result = results.at(b.id);
    EXPECT_EQ(result.state, HealthState::broken);
    EXPECT_EQ(result.failureReason, b.reason);
    EXPECT_EQ(result.transientFailure, b.transient);
    EXPECT_EQ(result.needsAttention, b.attention);
    EXPECT_FALSE(result.tools);
  }
  // An id without an entry probes healthy with an empty tool list.
  const ProbeResult unknown = DemoData::probeResult("Goose:puppeteer");
  // The fallback keeps a lookup for an id like the turned-off puppeteer from failing. Its tool
  // list is present but empty, so it reads as a server that answered with no tools.
  EXPECT_EQ(unknown.state, HealthState::healthy);
  ASSERT_TRUE(unknown.tools);
  EXPECT_TRUE(unknown.tools->empty());
  EXPECT_FALSE(unknown.failureReason || unknown.slowStartSeconds || unknown.transientFailure);
}

TEST(DemoData, HiddenToolsAreToolsOfTheirServers) {
  for (const auto& [id, tools] : DemoData::hiddenTools()) {
    // Each id with hidden tools needs a probe result that has a tool list: at() throws for an
    // unknown id, and the optional is read without a test. Hiding a tool of a broken demo server
    // would break that rule.
    const auto& listed = *DemoData::probeResultsByID().at(id).tools;
    for (const std::string& tool : tools) {
      EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](auto& t) { return t.name == tool; })) << tool;
    }
  }
  EXPECT_EQ(DemoData::hiddenTools().at("Code:github").size(), 2u);
}

TEST(DemoData, SeededPreferences) {
  MemoryDefaults store("demo");
  DemoData::seedPreferences(store);
  // Paused servers are stored under their normalized name, so the expected value goes through the
  // same function instead of repeating the raw text.
  EXPECT_EQ(store.object(AppPreferences::Keys::kPausedServers),
            DefaultsValue(DefaultsValue::Array{DefaultsValue(normalizedName("cloudflare-docs"))}));
  // Read through the loader, which also shows that the seeded value is in a form the loader
  // understands.
  EXPECT_EQ(AppPreferences::loadUsageWindow(store), UsageWindow::thirtyDays);
  EXPECT_EQ(store.object(AppPreferences::Keys::kIncludeClaudeConnectors), DefaultsValue(true));
  // The names for chatgpt are one comma-separated text inside the dictionary, not an array.
  EXPECT_EQ(store.object(AppPreferences::Keys::kManagedOnlineServerNames),
            DefaultsValue(DefaultsValue::Dictionary{{"chatgpt", DefaultsValue("notion, canva")}}));
}

} // namespace
} // namespace torvik::demo_data_test
