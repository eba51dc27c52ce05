#include "engine/ServerGrouping.h"
#include "exchange/StatusSnapshot.h"
#include "exchange/StatusWriter.h"
#include "support/TempHome.h"
#include "unit/engine/GroupingTestKit.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace torvik {
namespace {

// 500 server names, each declared by one to three agents (about 1000 declarations), with secrets in
// their environments, URLs and failure texts, ten tools each and states of every kind.
std::vector<ServerSnapshot> fleet() {
  const std::vector<std::string> agents = {"Code", "Cursor", "VS Code", "Codex", "Windsurf", "Goose"};
  const HealthState states[] = {HealthState::healthy,  HealthState::healthy, HealthState::healthy,
                                HealthState::degraded, HealthState::broken,  HealthState::unknown,
                                HealthState::off,      HealthState::paused,  HealthState::needsApp};
  std::vector<ServerSnapshot> snapshots;
  for (int server = 0; server < 500; ++server) {
    for (int copy = 0; copy <= server % 3; ++copy) {
      const std::string& agent = agents[static_cast<std::size_t>(server + copy) % agents.size()];
      ServerSnapshot s;
      ServerConfig& c = s.config;
      c.name = "server-" + std::to_string(server);
      c.id = "reg:" + agent + ":global:" + c.name;
      c.source = {agent, "/home/ana/.config/" + agent + "/mcp.json"};
      if (server % 5 == 4) {
        c.transport = TransportKind::http;
        c.url =
            "https://mcp.example.com/" + c.name + "?api_key=sk-live-" + std::to_string(server) + "abcdefghij";
      } else {
        c.command = "npx";
        c.args = {"-y", "@scope/" + c.name, "--token", "abcdef-secret-" + std::to_string(server)};
        c.env = {{"GITHUB_TOKEN", "ghp_abcdefghijklmnopqrstuvwxyz0123456789"}, {"LOG_LEVEL", "info"}};
      }
      s.state = states[static_cast<std::size_t>(server) % std::size(states)];
      if (s.state == HealthState::broken || s.state == HealthState::degraded) {
        s.failureReason =
            "Non-zero exit (1) \u2014 Error: token ghp_abcdefghijklmnopqrstuvwxyz0123456789 rejected";
      }
      for (int t = 0; t < 10; ++t) {
        s.tools.push_back({"tool_" + std::to_string(t), "Does thing " + std::to_string(t)});
      }
      s.lastChecked = Date{std::chrono::seconds(1700000000 + server)};
      snapshots.push_back(std::move(s));
    }
  }
  return snapshots;
}

/// Grouping over a resolver of a made-up home, with no tool filter.
struct Fixture {
  test::ResolverKit kit;
  GroupingServices services{kit.resolver, [](const ServerConfig&) { return false; }};
};

/// The engine's snapshots and groups, which the inputs read in place.
struct Engine {
  std::vector<ServerSnapshot> servers = fleet();
  std::vector<ServerGroup> groups;
};

StatusSnapshot::Inputs inputs(const Fixture& fixture, Engine& engine) {
  engine.groups = ServerGrouping::groupByName(engine.servers, {}, {}, fixture.services);
  StatusSnapshot::Inputs in;
  in.servers = engine.servers;
  in.groups = engine.groups;
  in.isHidden = [](const std::string& name) { return name.ends_with("7"); };
  in.isPinned = [](const std::string& name) { return name.ends_with("3"); };
  in.firstCheckDone = true;
  in.now = std::chrono::system_clock::now();
  in.pid = 1;
  in.appVersion = "1.0";
  return in;
}

// What one coalesced write costs: the document built from the engine's groups, encoded, and
// both files written atomically (status.json and status.md, each synced and renamed).
void BM_StatusWrite500(benchmark::State& state) {
  Fixture fixture;
  Engine engine;
  const auto in = inputs(fixture, engine);
  test::TempHome home;
  for (auto _ : state) {
    const TorvikStatus status = StatusSnapshot::build(in);
    benchmark::DoNotOptimize(StatusWriter::write(status, home.path() / "torvik"));
  }
  state.counters["servers"] = static_cast<double>(in.groups.size());
}
BENCHMARK(BM_StatusWrite500)->Unit(benchmark::kMillisecond);

// The parts on their own: the build on the main thread, the encoding and the files on a worker.
void BM_StatusSnapshotBuild500(benchmark::State& state) {
  Fixture fixture;
  Engine engine;
  const auto in = inputs(fixture, engine);
  for (auto _ : state) {
    benchmark::DoNotOptimize(StatusSnapshot::build(in));
  }
}
BENCHMARK(BM_StatusSnapshotBuild500)->Unit(benchmark::kMillisecond);

void BM_StatusEncode500(benchmark::State& state) {
  Fixture fixture;
  Engine engine;
  const TorvikStatus status = StatusSnapshot::build(inputs(fixture, engine));
  for (auto _ : state) {
    benchmark::DoNotOptimize(status.encoded());
  }
}
BENCHMARK(BM_StatusEncode500)->Unit(benchmark::kMillisecond);

void BM_StatusMarkdown500(benchmark::State& state) {
  Fixture fixture;
  Engine engine;
  const TorvikStatus status = StatusSnapshot::build(inputs(fixture, engine));
  for (auto _ : state) {
    benchmark::DoNotOptimize(StatusWriter::markdown(status));
  }
}
BENCHMARK(BM_StatusMarkdown500)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace torvik
