// The status server as agents use it, one whole process per session: start, answer initialize,
// tools/list and torvik_status over a fixture status file, exit at the end of input. The same
// session against a minimal server written with the official MCP SDK, for comparison, and the
// cost of starting a process that does nothing, as the floor.
//
// Run from the build folder: benchmarks/bench_TorvikMcpBench --benchmark_repetitions=20
//   --benchmark_report_aggregates_only=true
#include "HelperBenchProcess.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using torvik::bench::Child;

const std::string kSession =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
    "\n"
    R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
    "\n"
    R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"
    "\n"
    R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"torvik_status","arguments":{}}})"
    "\n";

const std::string kStatusFile = std::string(TORVIK_FIXTURES_DIR) + "/helper/status.json";

void runSession(benchmark::State& state,
                std::size_t replies,
                const std::vector<std::string>& argv,
                const std::map<std::string, std::string>& environment) {
  for (auto _ : state) {
    Child child(argv, environment);
    child.write(kSession);
    child.closeInput();
    const std::string output = child.readAll();
    child.wait();
    if (static_cast<std::size_t>(std::count(output.begin(), output.end(), '\n')) != replies) {
      state.SkipWithError("the session did not get three answers");
      return;
    }
  }
}

void torvikMcp(benchmark::State& state) {
  runSession(state, 3, {std::string(TORVIK_MCP_PATH)}, {{"TORVIK_STATUS_FILE", kStatusFile}});
}

void sdkServer(benchmark::State& state) {
  runSession(state, 3, {"node", std::string(TORVIK_SOURCE_DIR) + "/benchmarks/TorvikMcpSdkServer.cjs"},
             {{"TORVIK_STATUS_FILE", kStatusFile},
              {"NODE_PATH", std::string(TORVIK_SOURCE_DIR) + "/tests/e2e/node_modules"}});
}

// The floor: starting a process that only copies its input (cat).
void spawnOnly(benchmark::State& state) {
  runSession(state, 4, {"cat"}, {});
}

} // namespace

BENCHMARK(spawnOnly)->Name("StatusSession/spawn-only")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(torvikMcp)->Name("StatusSession/torvik-mcp")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(sdkServer)->Name("StatusSession/sdk-server")->UseRealTime()->Unit(benchmark::kMillisecond);
