/*
 * Probes the reference "everything" MCP server as a real child process: started directly with
 * node, through npx, six at a time, and without asking for its tools. Each test builds its own
 * kit, whose temporary home and probe services are handed to the probe, then checks the result.
 * The check for leftovers comes last, once each probe has returned, because processes and live
 * entries of a running probe would still count.
 */
#include "probe/StdioProbe.h"
#include "support/ProbeTestServices.h"
#include "support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace torvik::stdio_probe_everything_test {
namespace {

using namespace std::chrono_literals;

// The probe's own limit in the application.
constexpr auto kLimit = 20s;

const std::filesystem::path kNodeModules = TORVIK_E2E_NODE_MODULES;

struct EverythingKit {
  // Members are built in declaration order, so `home` has to stay declared above `services`, which
  // takes its path.
  EverythingKit() : services(home.path()) {}

  void expectHealthyWithTools(const ProbeResult& result) {
    EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
    // The assertion leaves only this helper when there is no tool list, which keeps the lines
    // below from reading an empty optional. The calling test still goes on to its check for
    // leftovers.
    ASSERT_TRUE(result.tools);
    EXPECT_GE(result.tools->size(), 5u);
    const bool hasEcho = std::any_of(result.tools->begin(), result.tools->end(),
                                     [](const MCPToolInfo& tool) { return tool.name == "echo"; });
    EXPECT_TRUE(hasEcho);
    EXPECT_EQ(result.slowStartSeconds, std::nullopt);
  }

  void expectNothingLeft() {
    EXPECT_TRUE(services.marker.survivors().empty());
    EXPECT_TRUE(test::unreapedChildren().empty());
    EXPECT_EQ(services.live.count(), 0u);
  }

  test::TempHome home;
  test::ProbeTestServices services;
};

ServerConfig direct() {
  return test::ProbeTestServices::server(
      "node", {(kNodeModules / "@modelcontextprotocol/server-everything/dist/index.js").string(), "stdio"});
}

TEST(StdioProbeEverything, ProbesTheReferenceServerDirectly) {
  EverythingKit kit;
  const auto result = StdioProbe::probe(direct(), true, kLimit, kit.services.probe);
  kit.expectHealthyWithTools(result);
  kit.expectNothingLeft();
}

TEST(StdioProbeEverything, ProbesTheReferenceServerThroughNpx) {
  // As an agent declares it: npx runs npm, which runs a shell, which runs node. The package comes
  // from the pinned node_modules of the working folder; npm stays offline.
  EverythingKit kit;
  auto config = test::ProbeTestServices::server("npx", {"mcp-server-everything", "stdio"});
  // The folder that holds node_modules, so npx finds the installed command there and needs no
  // download.
  config.projectPath = kNodeModules.parent_path().string();
  config.env = {{"npm_config_offline", "true"},
                {"npm_config_update_notifier", "false"},
                {"npm_config_fund", "false"},
                {"npm_config_audit", "false"},
                {"npm_config_cache", (kit.home.path() / ".npm").string()}};
  const auto result = StdioProbe::probe(config, true, kLimit, kit.services.probe);
  kit.expectHealthyWithTools(result);
  kit.expectNothingLeft();
}

TEST(StdioProbeEverything, SixProbesAtOnceLeaveNothingBehind) {
  EverythingKit kit;
  // Sized before the threads start: each one keeps a reference to its element, which growing the
  // vector would invalidate.
  std::vector<ProbeResult> results(6);
  std::vector<std::thread> probes;
  for (auto& result : results) {
    probes.emplace_back(
        [&kit, &result] { result = StdioProbe::probe(direct(), true, kLimit, kit.services.probe); });
  }
  // All probes are joined before any result is read, since the threads write them without a lock.
  for (auto& probe : probes) {
    probe.join();
  }
  for (const auto& result : results) {
    kit.expectHealthyWithTools(result);
  }
  kit.expectNothingLeft();
}

TEST(StdioProbeEverything, WithoutToolsTheHandshakeAloneIsHealthy) {
  EverythingKit kit;
  const auto result = StdioProbe::probe(direct(), false, kLimit, kit.services.probe);
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  // No list at all, as opposed to an empty one: the tools were not asked for.
  EXPECT_EQ(result.tools, std::nullopt);
  kit.expectNothingLeft();
}

} // namespace
} // namespace torvik::stdio_probe_everything_test
