// A full check cycle over 24 stdio entries of the reference server against its floor: with six
// probes at a time, the cycle cannot be faster than ceil(24 / 6) times one server's own time from
// start to its first answer, measured here in the same run. Also reports what a cycle leaves
// behind (descriptors, threads) and the CPU the idle engine uses between cycles.

#include "ReferenceServerKit.h"
#include "engine/HealthMonitor.h"
#include "engine/LiveOperations.h"
#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "platform/WorkerPool.h"
#include "probe/CurlHTTPClient.h"
#include "probe/StdioProbe.h"
#include "probe/YulSource.h"
#include "support/ProbeTestServices.h"
#include "support/RealLoop.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

namespace torvik {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kServers = 24;

// Seconds from starting `count` servers at once until every one has given its first answer.
double startToFirstAnswer(int count) {
  return bench::handStarted(count, count, bench::HandUntil::firstAnswer).value_or(NAN);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::size_t entriesIn(const char* folder) {
  std::error_code error;
  std::size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::end(it);
       it.increment(error)) {
    ++count;
  }
  return count;
}

// Threads other than the pools' own, which stay for the whole run by design.
std::size_t threadsOutsidePools() {
  std::size_t count = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       !error && it != std::filesystem::end(it); it.increment(error)) {
    std::ifstream comm(it->path() / "comm");
    std::string name;
    std::getline(comm, name);
    count += name == "torvik.engine" || name == "torvik.teardown" ? 0 : 1;
  }
  return count;
}

double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One server's own start to its first answer, and one probe of it (initialize, the tool list, the
// server left to the teardown pool): the difference is what a probe adds to a server's start.
void BM_ReferenceServerByHand(benchmark::State& state) {
  for (auto _ : state) {
    state.SetIterationTime(startToFirstAnswer(1));
  }
}
BENCHMARK(BM_ReferenceServerByHand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_ReferenceServerProbe(benchmark::State& state) {
  test::TempHome home;
  test::ProbeTestServices services(home.path());
  WorkerPool teardowns(2, "torvik.teardown");
  const StdioProbe::Services probing{services.processes, services.clock, &teardowns};
  const ServerConfig config = test::ProbeTestServices::server("node", {bench::everythingScript(), "stdio"});
  for (auto _ : state) {
    const ProbeResult result =
        StdioProbe::probe(config, state.range(0) == 1, std::chrono::seconds(20), probing);
    if (result.state != HealthState::healthy) {
      state.SkipWithError(result.failureReason.value_or("not healthy").c_str());
      break;
    }
    state.PauseTiming();
    test::waitUntil([&] { return services.live.count() == 0; }, 30s);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReferenceServerProbe)
    ->ArgName("tools")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void BM_FullCycleOf24Servers(benchmark::State& state) {
  test::TempHome home;
  test::ProbeTestServices services(home.path());
  WorkerPool teardowns(6, "torvik.teardown");
  CurlHTTPClient http;
  YulSource::AccessFlag access;
  auto defaults = std::make_shared<MemoryDefaults>();
  defaults->set(AppPreferences::Keys::kProbeInterval, 900); // a timer, far away: idle means idle
  LiveServices live{home.paths(), services.processes, services.shell, http, services.clock,
                    access,       &teardowns};
  test::RealLoop loop;
  WorkerPool pool(8, "torvik.engine");

  home.write(".cursor/mcp.json", bench::everythingServers(kServers));

  HealthMonitor engine(
      {loop, pool, defaults, home.paths(), GroupingServices{services.processes.resolver, {}}},
      liveOperations(live));
  engine.start(); // warms up: the login environment, the pool's threads, node's caches
  if (!loop.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }, 120s)) {
    state.SkipWithError("the first pass did not finish");
    return;
  }
  const auto nothingLeft = [&] { return services.live.count() == 0; };
  test::waitUntil(nothingLeft, 30s);

  std::vector<double> singles;
  std::vector<double> sixes;
  for (int i = 0; i < 5; ++i) {
    singles.push_back(startToFirstAnswer(1));
    sixes.push_back(startToFirstAnswer(6));
  }
  const double rounds = std::ceil(kServers / 6.0);
  const double floor = rounds * median(singles);

  const std::size_t descriptorsBefore = entriesIn("/proc/self/fd");
  const std::size_t threadsBefore = threadsOutsidePools();
  double total = 0;
  int cycles = 0;
  for (auto _ : state) {
    bool done = false;
    const auto start = Clock::now();
    engine.refreshAll([&] { done = true; });
    loop.runUntil([&] { return done; }, 120s);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    ++cycles;
    state.PauseTiming();
    for (const auto& snapshot : engine.servers()) {
      if (snapshot.state != HealthState::healthy) {
        state.SkipWithError(snapshot.failureReason.value_or("not healthy").c_str());
      }
    }
    test::waitUntil(nothingLeft, 30s); // a teardown may still finish in the background
    state.ResumeTiming();
  }

  const double cpuBefore = cpuSeconds();
  loop.runUntil([] { return false; }, 2s);
  const double idleCPU = cpuSeconds() - cpuBefore;

  state.counters["floor_s"] = floor;
  state.counters["single_start_s"] = median(singles);
  state.counters["six_at_once_floor_s"] = rounds * median(sixes); // the floor a loaded machine allows
  state.counters["cycle_s"] = total / cycles;
  state.counters["ratio"] = total / cycles / floor;
  state.counters["fds_left"] =
      static_cast<double>(entriesIn("/proc/self/fd")) - static_cast<double>(descriptorsBefore);
  state.counters["threads_left"] =
      static_cast<double>(threadsOutsidePools()) - static_cast<double>(threadsBefore);
  state.counters["children_left"] = static_cast<double>(services.marker.survivors().size());
  state.counters["idle_cpu_ms_per_2s"] = idleCPU * 1000;
}
BENCHMARK(BM_FullCycleOf24Servers)
    ->ArgName("backgroundTeardown")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace
} // namespace torvik
