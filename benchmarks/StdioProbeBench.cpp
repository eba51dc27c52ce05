// What a probe adds to a server's own start-up: a probe of a server that answers at once, against
// running the same server through the same exchange by hand (spawn, initialize, tools/list, end of
// input, wait for its exit). The difference is the probe's overhead: reader threads, framing,
// the process-table reads and the teardown.

#include "probe/MCPJSONRPC.h"
#include "probe/StdioProbe.h"
#include "process/MCPMessageBuffer.h"
#include "process/ProcProcessTable.h"
#include "support/ProbeTestServices.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace torvik {
namespace {

const std::string& healthyServer() {
  static const std::string path = test::fixturePath("servers/healthy.sh").string();
  return path;
}

// Reads from the pipe until `lines` line feeds have arrived.
void readLines(int fd, int lines) {
  char buffer[4096];
  while (lines > 0) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0) {
      return;
    }
    for (ssize_t i = 0; i < count; ++i) {
      lines -= buffer[i] == '\n' ? 1 : 0;
    }
  }
}

void writeAll(int fd, const std::string& text) {
  ::write(fd, text.data(), text.size());
}

void BM_ServerRunByHand(benchmark::State& state) {
  const std::string initialize = MCPJSONRPC::line(MCPJSONRPC::initializeRequest(1, "2024-11-05"));
  const std::string rest = MCPJSONRPC::line(MCPJSONRPC::initializedNotification()) +
                           MCPJSONRPC::line(MCPJSONRPC::toolsListRequest(2));
  for (auto _ : state) {
    int input[2];
    int output[2];
    ::pipe2(input, O_CLOEXEC);
    ::pipe2(output, O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    char* argv[] = {const_cast<char*>(healthyServer().c_str()), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, healthyServer().c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    writeAll(input[1], initialize);
    readLines(output[0], 1);
    writeAll(input[1], rest);
    readLines(output[0], 1);
    ::close(input[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output[0]);
  }
}
BENCHMARK(BM_ServerRunByHand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdioProbe(benchmark::State& state) {
  test::TempHome home;
  test::ProbeTestServices services(home.path());
  const ServerConfig config = test::ProbeTestServices::server(healthyServer());
  for (auto _ : state) {
    const ProbeResult result = StdioProbe::probe(config, true, std::chrono::seconds(20), services.probe);
    if (result.state != HealthState::healthy) {
      state.SkipWithError(result.failureReason.value_or("not healthy").c_str());
      break;
    }
  }
}
BENCHMARK(BM_StdioProbe)->Unit(benchmark::kMillisecond)->UseRealTime();

// A server whose command fails at once, probed and run by hand (spawned and waited for): what a
// home of many such servers costs per server.
void BM_FailingCommandByHand(benchmark::State& state) {
  char* argv[] = {const_cast<char*>("false"), nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    posix_spawnp(&pid, "false", nullptr, nullptr, argv, environ);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_FailingCommandByHand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdioProbeOfAFailingCommand(benchmark::State& state) {
  test::TempHome home;
  test::ProbeTestServices services(home.path());
  const ServerConfig config = test::ProbeTestServices::server("false");
  for (auto _ : state) {
    const ProbeResult result = StdioProbe::probe(config, true, std::chrono::seconds(20), services.probe);
    if (result.state == HealthState::healthy) {
      state.SkipWithError("a failing command was healthy");
      break;
    }
  }
}
BENCHMARK(BM_StdioProbeOfAFailingCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// A check of one server that floods its standard output with lines that are no MCP message and
// never answers, at the engine's own time limit: the CPU time this process spends on it (the
// "CPU" column, every thread of the process), and how long the check takes.
void BM_StdioProbeOfAFloodingServer(benchmark::State& state) {
  test::TempHome home;
  test::ProbeTestServices services(home.path());
  const ServerConfig config =
      test::ProbeTestServices::server(test::fixturePath("servers/floods.sh").string());
  for (auto _ : state) {
    const ProbeResult result = StdioProbe::probe(config, true, std::chrono::seconds(20), services.probe);
    if (result.state == HealthState::healthy) {
      state.SkipWithError("a flooding server was healthy");
      break;
    }
  }
}
BENCHMARK(BM_StdioProbeOfAFloodingServer)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(2);

// One full read of the process table, as a teardown does once for a server that exits cleanly.
void BM_ProcessTableRead(benchmark::State& state) {
  ProcProcessTable table;
  std::size_t processes = 0;
  for (auto _ : state) {
    processes = table.processTable().size();
    benchmark::DoNotOptimize(processes);
  }
  state.counters["processes"] = static_cast<double>(processes);
}
BENCHMARK(BM_ProcessTableRead)->Unit(benchmark::kMicrosecond);

// Framing a burst of line-delimited messages mixed with log noise.
void BM_MessageFraming(benchmark::State& state) {
  std::string chunk;
  for (int i = 0; i < 64; ++i) {
    chunk += "[info] working on request " + std::to_string(i) + "\n";
    chunk += R"({"jsonrpc":"2.0","method":"notifications/message","params":{"data":"x"}})"
             "\n";
  }
  for (auto _ : state) {
    MCPMessageBuffer buffer;
    buffer.append(chunk);
    int messages = 0;
    while (true) {
      auto next = buffer.nextMessage();
      if (!next || !next.value()) {
        break;
      }
      ++messages;
    }
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_MessageFraming);

} // namespace
} // namespace torvik
