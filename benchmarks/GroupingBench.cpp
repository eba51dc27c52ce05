#include "engine/GroupsCache.h"
#include "engine/ServerGrouping.h"
#include "unit/engine/GroupingTestKit.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace torvik {
namespace {

// 500 declarations across 17 agents: 30 server names, most declared by every agent the same
// way, some differently, a few remote with keys in headers and URLs, states of every kind.
std::vector<ServerSnapshot> fleet() {
  const std::vector<std::string> agents = {
      "Code",      "Claude Desktop", "Cursor",      "VS Code",  "Windsurf", "Codex",
      "Grok",      "OpenCode",       "Goose",       "Hermes",   "Cline",    "Continue",
      "Kimi Code", "MiniMax",        "Antigravity", "Grok Bot", "Tinycast"};
  const HealthState states[] = {HealthState::healthy,  HealthState::healthy, HealthState::healthy,
                                HealthState::degraded, HealthState::broken,  HealthState::unknown,
                                HealthState::off,      HealthState::paused,  HealthState::needsApp};
  std::vector<ServerSnapshot> snapshots;
  for (int i = 0; snapshots.size() < 500; ++i) {
    const int server = i % 30;
    const std::string& agent = agents[static_cast<std::size_t>(i / 30) % agents.size()];
    ServerSnapshot s;
    ServerConfig& c = s.config;
    c.name = "server-" + std::to_string(server);
    c.id = "reg:" + agent + ":global:" + c.name + ":" + std::to_string(i);
    c.source = {agent, "/home/ana/.config/" + agent + "/mcp.json"};
    if (server % 5 == 4) {
      c.transport = TransportKind::http;
      c.url =
          "https://mcp.example.com/" + c.name + "?api_key=sk-live-" + std::to_string(server) + "abcdefghij";
      c.headers = {{"Authorization", "Bearer ghp_abcdefghijklmnopqrstuvwxyz0123456789"}};
    } else {
      c.command = i % 7 == 0 ? "/usr/local/bin/npx" : "npx";
      c.args = {"-y", "@scope/" + c.name + (i % 11 == 0 ? "@latest" : ""), "--token",
                "abcdef-secret-" + std::to_string(i % 3)};
      c.env = {{"GITHUB_TOKEN", "ghp_abcdefghijklmnopqrstuvwxyz0123456789"}, {"LOG_LEVEL", "info"}};
    }
    s.state = states[static_cast<std::size_t>(i) % std::size(states)];
    if (s.state == HealthState::broken || s.state == HealthState::degraded) {
      s.failureReason =
          "Non-zero exit (1) \u2014 Error: GITHUB_TOKEN ghp_abcdefghijklmnopqrstuvwxyz0123456789 rejected";
    }
    s.tools = {{"search", "Searches"}, {"fetch", "Fetches"}, {"list", "Lists"}};
    s.lastChecked = Date{std::chrono::seconds(1700000000 + i)};
    snapshots.push_back(std::move(s));
  }
  return snapshots;
}

/// Grouping over a resolver of a made-up home, with no tool filter.
struct Fixture {
  test::ResolverKit kit;
  GroupingServices services{kit.resolver, [](const ServerConfig&) { return false; }};
};

// Every build from nothing: what the status writer pays with its own copy of the inputs.
void BM_GroupByName500x17(benchmark::State& state) {
  Fixture fixture;
  const auto snapshots = fleet();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ServerGrouping::groupByName(snapshots, {}, {}, fixture.services));
  }
}
BENCHMARK(BM_GroupByName500x17)->Unit(benchmark::kMicrosecond);

// The engine's rebuild after a probe result changed one state: configs as before.
void BM_GroupsCacheRebuild500x17(benchmark::State& state) {
  Fixture fixture;
  auto snapshots = fleet();
  GroupsCache cache(fixture.services);
  cache.groups(snapshots, {}, {});
  int flip = 0;
  for (auto _ : state) {
    ++flip;
    snapshots[static_cast<std::size_t>(flip % 500)].state =
        flip % 2 ? HealthState::healthy : HealthState::unknown;
    cache.invalidate();
    benchmark::DoNotOptimize(cache.groups(snapshots, {}, {}));
  }
}
BENCHMARK(BM_GroupsCacheRebuild500x17)->Unit(benchmark::kMicrosecond);

// A redraw's read between changes.
void BM_GroupsCacheRead(benchmark::State& state) {
  Fixture fixture;
  const auto snapshots = fleet();
  GroupsCache cache(fixture.services);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.groups(snapshots, {}, {}).size());
  }
}
BENCHMARK(BM_GroupsCacheRead);

} // namespace
} // namespace torvik
