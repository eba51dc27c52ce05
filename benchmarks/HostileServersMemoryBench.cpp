// What a check leaves in memory after hostile servers: eight reference servers beside servers that
// never answer, flood standard output (noise lines, JSON notifications, bytes without a line end),
// print 200 KB of random bytes, or leave children that ignore SIGTERM; and, for comparison, twenty
// reference servers alone. Reports the private and anonymous memory of /proc/<pid>/smaps_rollup
// after each check, once nothing of the servers is left.
//
// Two compositions: the engine with its live operations and the real status writer, in this
// process (two checks: the start-up one and a check of all servers); and the torvik executable
// itself on the offscreen platform, measured from outside after its first and second check.

#include "ApplicationKit.h"
#include "LiveEngineKit.h"
#include "ReferenceServerKit.h"
#include "engine/HealthMonitor.h"
#include "model/AppPreferences.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <benchmark/benchmark.h>

namespace torvik {
namespace {

using namespace std::chrono_literals;

constexpr int kGoodBesideHostile = 8;
constexpr int kGoodAlone = 20;

// Cursor's config: `good` reference servers, and the hostile ones when asked for.
std::string hostileHome(bool hostile) {
  auto config = nlohmann::json::parse(bench::everythingServers(hostile ? kGoodBesideHostile : kGoodAlone));
  if (!hostile) {
    return config.dump();
  }
  const auto script = [](const char* name) {
    return test::fixturePath(std::string("servers/") + name).string();
  };
  auto& servers = config["mcpServers"];
  servers["never-answers"] = {{"command", script("silent.sh")}};
  servers["floods-lines"] = {{"command", script("floods.sh")}};
  servers["floods-json"] = {{"command", script("floods.sh")}, {"args", {"json"}}};
  servers["floods-bytes"] = {{"command", script("floods.sh")}, {"args", {"raw"}}};
  servers["random-bytes"] = {{"command", "sh"},
                             {"args", {"-c", "head -c 204800 /dev/urandom; exec sleep 3600"}}};
  servers["stubborn-children"] = {{"command", script("stubborn-tree.sh")}, {"args", {"silent"}}};
  return config.dump();
}

void report(benchmark::State& state, const std::string& when, const bench::Memory& memory) {
  state.counters[when + "_private_mb"] = memory.privateBytes;
  state.counters[when + "_dirty_mb"] = memory.privateDirty;
  state.counters[when + "_anon_mb"] = memory.anonymous;
  state.counters[when + "_rss_mb"] = memory.rss;
}

void BM_EngineMemoryAfterCheck(benchmark::State& state) {
  const bool hostile = state.range(0) == 1;
  for (auto _ : state) {
    test::TempHome home;
    home.write(".cursor/mcp.json", hostileHome(hostile));
    bench::LiveEngine composed(home);
    HealthMonitor& engine = composed.engine;
    report(state, "before", bench::Memory::of("self"));

    const auto settle = [&] {
      // The check's end, every server gone, and the writer's last write.
      composed.runUntilChecked(240s);
      test::waitUntil(
          [&] { return composed.services.live.count() == 0 && composed.services.marker.survivors().empty(); },
          30s);
      composed.loop.runUntil([] { return false; }, 2s);
    };
    engine.start();
    settle();
    report(state, "first", bench::Memory::of("self"));
    bool done = false;
    engine.refreshAll([&] { done = true; });
    composed.loop.runUntil([&] { return done; }, 240s);
    settle();
    report(state, "second", bench::Memory::of("self"));
  }
}
BENCHMARK(BM_EngineMemoryAfterCheck)
    ->ArgName("hostile")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

#ifdef TORVIK_APP_PATH
void BM_ApplicationMemoryAfterCheck(benchmark::State& state) {
  const bool hostile = state.range(0) == 1;
  for (auto _ : state) {
    test::TempHome home;
    home.write(".cursor/mcp.json", hostileHome(hostile));
    // A check every minute, so that a second one comes by itself; timed-out servers are due again.
    AppPreferences::openStandardDefaults(home.paths())->set(AppPreferences::Keys::kProbeInterval, 60);
    bench::Application application(TORVIK_APP_PATH, home);
    bench::StatusFileWatch watch(home.paths().statusFile());
    const std::string pid = std::to_string(application.pid());
    const auto settled = [&] { return watch.firstCheckDone() && !application.hasChildrenLeft(); };
    if (!application.started() || !test::waitUntil(settled, 240s)) {
      state.SkipWithError("the first check did not end");
      return;
    }
    std::this_thread::sleep_for(2s); // the writers' last writes
    report(state, "first", bench::Memory::of(pid));
    // The next check runs once the minute has passed: wait for it to start, then to end.
    if (!test::waitUntil([&] { return watch.document().value("checking", false); }, 120s) ||
        !test::waitUntil(settled, 240s)) {
      state.SkipWithError("the second check did not end");
      return;
    }
    std::this_thread::sleep_for(2s);
    report(state, "second", bench::Memory::of(pid));
  }
}
BENCHMARK(BM_ApplicationMemoryAfterCheck)
    ->ArgName("hostile")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
#endif

} // namespace
} // namespace torvik
