// The engine over real agent configs in a temporary home, with the real discovery, probes and
// login environment, on a real loop: the reference server, and the usual ways a server fails.

#include "HTTPTestServer.h"
#include "engine/HealthMonitor.h"
#include "engine/LiveOperations.h"
#include "engine/ProbeServer.h"
#include "model/AppPreferences.h"
#include "model/NextStep.h"
#include "model/ShortReason.h"
#include "platform/MemoryDefaults.h"
#include "platform/WorkerPool.h"
#include "probe/CurlHTTPClient.h"
#include "probe/YulSource.h"
#include "support/ProbeTestServices.h"
#include "support/RealLoop.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace torvik::health_monitor_e2e_test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::filesystem::path kNodeModules = TORVIK_E2E_NODE_MODULES;

// The engine with everything real around it; the pool goes first, before what its jobs use.
struct LiveEngine {
  explicit LiveEngine(std::chrono::nanoseconds stdioTimeout)
      : services(home.path()),
        defaults(std::make_shared<MemoryDefaults>()), live{home.paths(), services.processes, services.shell,
                                                           http,         services.clock,     access,
                                                           &teardowns,   stdioTimeout} {
    defaults->set(AppPreferences::Keys::kProbeInterval, 0); // no timer: the test runs the cycles
  }

  HealthMonitor& make() {
    HealthMonitor::Services engineServices{loop, pool, defaults, home.paths(),
                                           GroupingServices{services.processes.resolver, {}}};
    engine = std::make_unique<HealthMonitor>(std::move(engineServices), liveOperations(live));
    return *engine;
  }

  bool runUntil(const std::function<bool()>& done) { return loop.runUntil(done, 180s); }

  const ServerSnapshot& server(const std::string& name) const {
    for (const auto& snapshot : engine->servers()) {
      if (snapshot.config.name == name) {
        return snapshot;
      }
    }
    throw std::runtime_error("no server " + name);
  }

  const ServerGroup& group(const std::string& name) const {
    for (const auto& group : engine->groups()) {
      if (group.name == name) {
        return group;
      }
    }
    throw std::runtime_error("no group " + name);
  }

  test::TempHome home;
  test::ProbeTestServices services;
  WorkerPool teardowns{6, "torvik.teardown"}; // before the services it uses go
  CurlHTTPClient http;
  YulSource::AccessFlag access;
  std::shared_ptr<MemoryDefaults> defaults;
  LiveServices live;
  test::RealLoop loop;
  WorkerPool pool{8, "torvik.engine"};
  std::unique_ptr<HealthMonitor> engine;
};

TEST(HealthMonitorE2E, ChecksRealConfigsThroughTwoCycles) {
  // The product's own limit: the slow starter times out once, and a busy machine's reference
  // server fits in it.
  LiveEngine rig(ProbeServer::kStdioTimeout);
  const std::string marker = (rig.home.path() / "warmed-up").string();
  const nlohmann::json cursor = {
      {"mcpServers",
       {
           {"everything",
            {{"command", "node"},
             {"args",
              {(kNodeModules / "@modelcontextprotocol/server-everything/dist/index.js").string(), "stdio"}}}},
           {"missing", {{"command", "torvik-e2e-no-such-command"}}},
           {"unset", {{"command", "node"}, {"args", {"${TORVIK_E2E_NEVER_SET}/server.js"}}}},
           {"closed", {{"url", "http://127.0.0.1:" + std::to_string(e2e::freePort()) + "/mcp"}}},
           {"slow",
            {{"command", test::fixturePath("servers/slow-first-start.sh").string()}, {"args", {marker}}}},
       }},
  };
  rig.home.write(".cursor/mcp.json", cursor.dump(2));
  HealthMonitor& engine = rig.make();

  engine.start();
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));
  ASSERT_EQ(engine.servers().size(), 5u);
  EXPECT_EQ(engine.groups().size(), 5u);
  EXPECT_EQ(engine.aggregate(), AggregateState::broken) << "the missing command";
  EXPECT_TRUE(engine.sessionDrops().empty()) << "no Claude Code session in this home";

  const ServerSnapshot& everything = rig.server("everything");
  EXPECT_EQ(everything.state, HealthState::healthy) << everything.failureReason.value_or("");
  EXPECT_GE(everything.tools.size(), 5u);
  EXPECT_EQ(everything.config.source.label, "Cursor");

  const ServerSnapshot& slow = rig.server("slow");
  EXPECT_EQ(slow.state, HealthState::healthy) << slow.failureReason.value_or("");
  ASSERT_TRUE(slow.slowStartSeconds);
  EXPECT_GE(*slow.slowStartSeconds, 20.0);
  EXPECT_LT(*slow.slowStartSeconds, 60.0) << "the first attempt ended at its limit";

  EXPECT_EQ(rig.server("missing").state, HealthState::broken);
  EXPECT_THAT(rig.server("missing").failureReason.value_or(""), StartsWith("Spawn error: "));
  EXPECT_EQ(rig.server("missing").consecutiveFailures, 2);
  EXPECT_EQ(rig.server("unset").state, HealthState::degraded);
  EXPECT_THAT(rig.server("unset").failureReason.value_or(""), StartsWith("Uses ${TORVIK_E2E_NEVER_SET}"));
  EXPECT_NE(rig.server("closed").state, HealthState::healthy);

  bool second = false;
  engine.refreshAll([&] { second = true; });
  ASSERT_TRUE(rig.runUntil([&] { return second; }));

  EXPECT_EQ(rig.server("everything").state, HealthState::healthy);
  EXPECT_EQ(rig.server("slow").state, HealthState::healthy);
  EXPECT_EQ(rig.server("slow").slowStartSeconds, std::nullopt) << "it starts at once now";
  EXPECT_EQ(rig.server("missing").consecutiveFailures, 3);
  EXPECT_EQ(rig.server("unset").state, HealthState::degraded) << "a variable to set stays a note";
  EXPECT_EQ(rig.server("unset").consecutiveFailures, 2);
  const ServerSnapshot& closed = rig.server("closed");
  EXPECT_EQ(closed.state, HealthState::broken);
  EXPECT_EQ(closed.failureReason.value_or("").find('\n'), std::string::npos);
  EXPECT_FALSE(engine.isRefreshing());

  // Healthy servers finish their teardown in the background, each within its grace period.
  EXPECT_TRUE(test::waitUntil([&] { return rig.services.live.count() == 0; }, 30s));
  EXPECT_TRUE(rig.services.marker.survivors().empty());
}

TEST(HealthMonitorE2E, OnlyAnEntryWithoutATypeReachesAnOlderServerOverHTTPSSE) {
  LiveEngine rig(ProbeServer::kStdioTimeout);
  e2e::FixtureServer server;
  ASSERT_GT(server.port(), 0) << server.process().output();
  // The fixture serves HTTP+SSE alone at this path and refuses a POST with 404.
  const nlohmann::json cursor = {
      {"mcpServers",
       {
           {"declared", {{"type", "http"}, {"url", server.url("/legacy/sse?declared")}}},
           {"url-only", {{"url", server.url("/legacy/sse?url-only")}}},
       }},
  };
  rig.home.write(".cursor/mcp.json", cursor.dump(2));
  HealthMonitor& engine = rig.make();
  engine.start();
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));

  EXPECT_EQ(rig.server("url-only").state, HealthState::healthy)
      << rig.server("url-only").failureReason.value_or("");
  const ServerSnapshot& declared = rig.server("declared");
  EXPECT_EQ(declared.state, HealthState::broken);
  EXPECT_EQ(declared.failureReason, "HTTP 404: {\"error\": \"no such path\"}");
  const ServerGroup& group = rig.group("declared");
  EXPECT_EQ(ShortReason::line(group), "Server error (HTTP 404)");
  EXPECT_EQ(NextStep::line(group), "Check the address in the config.");
}

} // namespace
} // namespace torvik::health_monitor_e2e_test
