// The first full picture: from a cold start in a home that declares 24 reference servers until
// status.json counts all 24 fine, against its floor, the same 24 servers started by hand six at a
// time, each taken through initialize and tools/list and killed at its last answer (reaped only
// after the time is taken: the end of a process as large as node takes a while, and a probe does
// not wait for it either). Both are measured in every iteration, one after the other, and the
// ratio is the median of the iterations' own ratios, so a change of load between iterations does
// not count.
//
// Three compositions: the engine with its live operations and the real status writer, in this
// process; and the torvik executable itself, watched from outside, on the offscreen platform and
// on an X desktop with a tray host, a session bus and Mesa's software OpenGL. On the desktop also
// with the servers users write themselves: a small SDK script, each start far cheaper than the
// reference server's, so what torvik adds to the servers' own time weighs more.

#include "ApplicationKit.h"
#include "LiveEngineKit.h"
#include "ReferenceServerKit.h"
#include "XDesktopKit.h"
#include "engine/HealthMonitor.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <map>

namespace torvik {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kServers = 24;
constexpr int kAtOnce = 6;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Each picture against the floor measured right before it, so that a change of load between
// iterations does not count.
double medianRatio(const std::vector<double>& pictures, const std::vector<double>& floors) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < pictures.size() && i < floors.size(); ++i) {
    ratios.push_back(pictures[i] / floors[i]);
  }
  return medianOf(ratios);
}

struct Picture {
  double environment = 0; ///< the login environment captured
  double servers = 0;     ///< the declared servers taken in
  double results = 0;     ///< every result in the engine
  double picture = 0;     ///< status.json counts all fine
};

// The engine as the application composes it, cold: a fresh login environment, fresh pools, a
// fresh home. Nothing when the picture did not come.
std::optional<Picture> engineFirstPicture() {
  test::TempHome home;
  home.write(".cursor/mcp.json", bench::everythingServers(kServers));
  const auto start = Clock::now();
  bench::LiveEngine composed(home);
  HealthMonitor& engine = composed.engine;
  engine.start();

  Picture picture;
  bench::StatusFileWatch watch(home.paths().statusFile());
  const bool came = composed.loop.runUntil(
      [&] {
        if (picture.environment == 0 && composed.services.shell.captured()) {
          picture.environment = secondsSince(start);
        }
        if (picture.servers == 0 && !engine.servers().empty()) {
          picture.servers = secondsSince(start);
        }
        if (picture.results == 0 && engine.servers().size() == kServers &&
            std::all_of(engine.servers().begin(), engine.servers().end(),
                        [](const ServerSnapshot& s) { return s.state == HealthState::healthy; })) {
          picture.results = secondsSince(start);
        }
        return watch.fine() == kServers;
      },
      120s);
  picture.picture = secondsSince(start);
  // Let the check end and every server go before the next run.
  composed.runUntilChecked(60s);
  engine.stop();
  test::waitUntil([&] { return composed.services.live.count() == 0; }, 30s);
  if (!came) {
    return std::nullopt;
  }
  return picture;
}

void BM_FirstPictureOfTheEngine(benchmark::State& state) {
  std::vector<double> floors;
  std::vector<double> environments;
  std::vector<double> servers;
  std::vector<double> results;
  std::vector<double> pictures;
  for (auto _ : state) {
    const auto floor = bench::handStarted(kServers, kAtOnce);
    const auto picture = engineFirstPicture();
    if (!floor || !picture) {
      state.SkipWithError(!floor ? "a server started by hand failed" : "the picture did not come");
      return;
    }
    floors.push_back(*floor);
    environments.push_back(picture->environment);
    servers.push_back(picture->servers);
    results.push_back(picture->results);
    pictures.push_back(picture->picture);
    state.SetIterationTime(picture->picture);
  }
  state.counters["floor_s"] = medianOf(floors);
  state.counters["environment_s"] = medianOf(environments);
  state.counters["servers_s"] = medianOf(servers);
  state.counters["results_s"] = medianOf(results);
  state.counters["picture_s"] = medianOf(pictures);
  state.counters["ratio"] = medianRatio(pictures, floors);
}
BENCHMARK(BM_FirstPictureOfTheEngine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

#ifdef TORVIK_APP_PATH
// The torvik executable from its start until its status.json counts all fine, in the environment
// the variables make, with the servers `config` declares; nothing when the picture did not come.
std::optional<double> applicationFirstPicture(const std::string& config,
                                              const std::map<std::string, std::string>& variables) {
  test::TempHome home;
  home.write(".cursor/mcp.json", config);
  const auto start = Clock::now();
  bench::Application application(TORVIK_APP_PATH, home, variables);
  if (!application.started()) {
    return std::nullopt;
  }
  bench::StatusFileWatch watch(home.paths().statusFile());
  const bool came = test::waitUntil([&] { return watch.fine() == kServers; }, 120s);
  const double picture = secondsSince(start);
  return came ? std::optional(picture) : std::nullopt;
}

// Each iteration's floor and picture, and the counters made of them: the servers `words` start.
void runAgainstTheFloor(benchmark::State& state,
                        const std::function<std::map<std::string, std::string>()>& environment,
                        const bench::ServerWords& words = bench::everythingWords()) {
  const std::string config = bench::serversStartedBy(words, kServers, "server-");
  std::vector<double> floors;
  std::vector<double> pictures;
  for (auto _ : state) {
    const auto floor = bench::handStarted(kServers, kAtOnce, bench::HandUntil::toolList, words);
    const auto picture = applicationFirstPicture(config, environment());
    if (!floor || !picture) {
      state.SkipWithError(!floor ? "a server started by hand failed" : "the picture did not come");
      return;
    }
    floors.push_back(*floor);
    pictures.push_back(*picture);
    state.SetIterationTime(*picture);
  }
  state.counters["floor_s"] = medianOf(floors);
  state.counters["picture_s"] = medianOf(pictures);
  state.counters["ratio"] = medianRatio(pictures, floors);
}

// On the offscreen platform, without a tray or a session bus: the panel opens by itself.
void BM_FirstPictureOfTheApplication(benchmark::State& state) {
  runAgainstTheFloor(state, [] { return std::map<std::string, std::string>{}; });
}
BENCHMARK(BM_FirstPictureOfTheApplication)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// On an X desktop as a first start meets it: a tray icon, the panel opening by itself for the
// welcome while the servers are checked, drawn through Mesa's software OpenGL. The display and
// the tray stay for every iteration; each run gets a session bus of its own, as a login does.
void firstPictureOnAnXDesktop(benchmark::State& state, const bench::ServerWords& words) {
  test::TempHome runtime;
  bench::XDesktop desktop(runtime.path() / "runtime");
  if (!desktop.ready()) {
    state.SkipWithError("no X display with a tray host (Xvfb and trayer)");
    return;
  }
  std::optional<bench::SessionBus> bus;
  runAgainstTheFloor(
      state,
      [&] {
        bus.reset();
        bus.emplace();
        return desktop.variables(bus->address());
      },
      words);
}

void BM_FirstPictureOnAnXDesktop(benchmark::State& state) {
  firstPictureOnAnXDesktop(state, bench::everythingWords());
}
BENCHMARK(BM_FirstPictureOnAnXDesktop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// The same with small SDK servers that node starts by its full path, one variable each, as users
// declare their own.
void BM_FirstPictureOfSmallServersOnAnXDesktop(benchmark::State& state) {
  firstPictureOnAnXDesktop(state, bench::smallServerWords());
}
BENCHMARK(BM_FirstPictureOfSmallServersOnAnXDesktop)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

// The application's own start-up, apart from its servers': from the torvik executable's start
// until the first server it checks has started, and until status.json counts that one server
// fine. The server is a small script that notes its start and answers at once.
void BM_StartUpOfTheApplication(benchmark::State& state) {
  const std::string healthy = std::string(TORVIK_FIXTURES_DIR) + "/servers/healthy.sh";
  std::vector<double> firstServers;
  std::vector<double> pictures;
  for (auto _ : state) {
    test::TempHome home;
    const auto started = home.path() / "started";
    const auto script =
        home.write("noting-server", "#!/bin/sh\n: > '" + started.string() + "'\nexec '" + healthy + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    home.write(".cursor/mcp.json",
               "{\"mcpServers\": {\"noting\": {\"command\": \"" + script.string() + "\"}}}");
    const auto start = Clock::now();
    bench::Application application(TORVIK_APP_PATH, home);
    bench::StatusFileWatch watch(home.paths().statusFile());
    double firstServer = 0;
    const bool came = test::waitUntil(
        [&] {
          if (firstServer == 0 && std::filesystem::exists(started)) {
            firstServer = secondsSince(start);
          }
          return watch.fine() == 1;
        },
        60s);
    if (!application.started() || !came) {
      state.SkipWithError("the picture did not come");
      return;
    }
    pictures.push_back(secondsSince(start));
    firstServers.push_back(firstServer);
    state.SetIterationTime(pictures.back());
  }
  state.counters["first_server_s"] = medianOf(firstServers);
  state.counters["picture_s"] = medianOf(pictures);
}
BENCHMARK(BM_StartUpOfTheApplication)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
#endif

} // namespace
} // namespace torvik
