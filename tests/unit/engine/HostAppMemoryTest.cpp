/*
 * Checks what is kept from the lookups that accompany probes: learned ports, which are also saved
 * in the defaults, the ports already looked up, and the app found for each launch spec. Results go
 * in through record() and come back through the getters. probeWithHostApp() closes the circle by
 * handing the remembered ports to the next probe, so what was recorded before that call decides
 * what the probe asks.
 */
#include "engine/HostAppMemory.h"

#include "GroupingTestKit.h"
#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace torvik::host_app_memory_test {
namespace {

const HostApp kApp{"App", "/opt/App", "app"};

// Leaves open whether the app runs; a test that cares sets appRunning on the result.
HostLookup lookup(std::optional<HostApp> app,
                  std::set<int64_t> lookedUp,
                  LearnedPorts learned,
                  std::set<int64_t> forgotten = {}) {
  return HostLookup{std::move(app), std::move(lookedUp), std::move(learned), std::move(forgotten),
                    std::nullopt};
}

TEST(HostAppMemory, RecordMergesLearnedPortsAndSavesThem) {
  MemoryDefaults defaults;
  // Saved before the memory is built, because the constructor is what loads the stored ports.
  AppPreferences::saveHostAppPorts({{9000, "/opt/Old"}}, defaults);
  HostAppMemory memory(defaults);
  EXPECT_EQ(memory.learnedHostPorts(), (LearnedPorts{{9000, "/opt/Old"}}));

  const auto config = test::remote("Cursor", "x", "http://localhost:7777/mcp");
  // The result tells whether anything changed. The new port joins the stored 9000 instead of
  // replacing it.
  EXPECT_TRUE(memory.record(lookup(kApp, {7777}, {{7777, "/opt/App"}}), config));
  EXPECT_EQ(memory.learnedHostPorts(), (LearnedPorts{{7777, "/opt/App"}, {9000, "/opt/Old"}}));
  EXPECT_EQ(AppPreferences::loadHostAppPorts(defaults), memory.learnedHostPorts());
  EXPECT_EQ(memory.lookedUpPorts(), (std::set<int64_t>{7777}));
  EXPECT_EQ(memory.recordedApp(config), kApp);

  EXPECT_FALSE(memory.record(lookup(kApp, {7777}, {{7777, "/opt/App"}}), config))
      << "recording again changes nothing";

  // Forgetting 9000 removes that one port. The empty learned map takes nothing away, so 7777
  // stays, and the set of looked-up ports goes on growing.
  EXPECT_TRUE(memory.record(lookup(std::nullopt, {9000}, {}, {9000}), config));
  EXPECT_EQ(memory.learnedHostPorts(), (LearnedPorts{{7777, "/opt/App"}}));
  EXPECT_EQ(AppPreferences::loadHostAppPorts(defaults), memory.learnedHostPorts());
  EXPECT_EQ(memory.recordedApp(config), std::nullopt)
      << "a lookup without an app clears the app recorded for the config";
  EXPECT_EQ(memory.lookedUpPorts(), (std::set<int64_t>{7777, 9000}));
}

TEST(HostAppMemory, AppsAreRememberedPerLaunchSpec) {
  MemoryDefaults defaults;
  HostAppMemory memory(defaults);
  auto config = test::stdio("Code", "x", "/opt/App/mcp");
  memory.record(lookup(kApp, {}, {}), config);
  // Another id and agent with the same command still share the app, whereas one extra argument
  // makes a different spec.
  auto sameSpecOtherAgent = config;
  sameSpecOtherAgent.id = "reg:Cursor:global:x";
  sameSpecOtherAgent.source = {"Cursor", "/c.json"};
  EXPECT_EQ(memory.recordedApp(sameSpecOtherAgent), kApp);
  auto otherSpec = config;
  otherSpec.args = {"--flag"};
  EXPECT_EQ(memory.recordedApp(otherSpec), std::nullopt);
}

TEST(HostAppMemory, ClosedHostAppNeedsTheWorkersRunningCheck) {
  MemoryDefaults defaults;
  HostAppMemory memory(defaults);
  const auto config = test::stdio("Code", "x", "/opt/App/mcp");
  auto found = lookup(kApp, {}, {});
  // An app counts as closed on an explicit false alone. True and no answer both give nothing,
  // though the app itself stays recorded.
  found.appRunning = false;
  memory.record(found, config);
  EXPECT_EQ(memory.closedHostApp(config), kApp);
  found.appRunning = true;
  memory.record(found, config);
  EXPECT_EQ(memory.closedHostApp(config), std::nullopt);
  found.appRunning.reset();
  memory.record(found, config);
  EXPECT_EQ(memory.closedHostApp(config), std::nullopt) << "not asked: a healthy result";
  EXPECT_EQ(memory.recordedApp(config), kApp);
  memory.record(lookup(std::nullopt, {}, {}), config);
  EXPECT_EQ(memory.closedHostApp(config), std::nullopt);
}

TEST(HostAppMemory, TheProbeOperationSeesThePortsKnownWhenItWasMade) {
  MemoryDefaults defaults;
  HostAppMemory memory(defaults);
  const auto config = test::remote("Cursor", "x", "http://localhost:7777/mcp");
  // Must precede probeWithHostApp(), as the operation works with the ports known when it is made.
  memory.record(lookup(kApp, {7777}, {{7777, "/opt/App"}}), config);

  std::vector<int64_t> asked;
  HostAppOperations operations{
      [](const ServerConfig&, const LearnedPorts& learned) -> std::optional<HostApp> {
        // Finds the app just when the learned ports reach it, so the app in the outcome proves
        // that they were passed along.
        return learned.contains(7777) ? std::optional(kApp) : std::nullopt;
      },
      [](const ServerConfig&) { return std::nullopt; },
      [](const HostApp&) { return false; },
      [&asked](int64_t port) -> std::optional<HostApp> {
        asked.push_back(port);
        return std::nullopt;
      },
      [](int64_t) { return false; },
      [](const ServerConfig&) {
        // Names one port recorded above and one new one, to show that the first is left out of the
        // listener queries.
        return std::vector<int64_t>{7777, 8000};
      },
  };
  const auto probe = memory.probeWithHostApp(operations, [](const ServerConfig&, bool, std::stop_token) {
    ProbeResult result;
    result.state = HealthState::healthy;
    return result;
  });
  const auto outcome = probe(config, false);
  EXPECT_EQ(asked, std::vector<int64_t>{8000}) << "7777 was looked up earlier in this run";
  EXPECT_EQ(outcome.lookup.app, kApp);
  // The running check above would answer false, so an empty value here shows that it was not
  // called.
  EXPECT_EQ(outcome.lookup.appRunning, std::nullopt) << "a healthy result does not ask whether the app runs";
}

} // namespace
} // namespace torvik::host_app_memory_test
