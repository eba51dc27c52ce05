// The filter proxy against the direct pipe: the same client workload talks to a fixture server
// directly and through `torvik-mcp filter ... -- <server>`, with an empty hide list and with one
// that hides a tool. The fixture server is this program itself, started with
// TORVIK_BENCH_SERVER=<result bytes>: it answers every request line with one result line of that
// size, so the server costs next to nothing and the proxy's share is what is measured.
//
//   Session     the server or the proxy started, one request answered, its end waited for
//   PingPong    one small request, its small result read back, repeated: time per message
//   PingPongRead  the same through the proxy hiding a tool, with a request it must read: one that
//               names the hidden tool (the strict reader), and one that also holds a lone surrogate
//               (the strict reader refuses it; the lenient one decides)
//   Pipelined   10000 small requests in flight at once: messages per second
//   BigResults  one small request, one 8 MiB result: bytes per second
//   ToolList    one small request, one 16 KiB tools/list result that lists the hidden tool: time
//               per message, directly and through the proxy hiding it, for a list the strict
//               reader takes (rewritten) and one with a lone surrogate in a description (the
//               strict reader refuses it; the lenient one cuts the tool out)
//   FilteredLine  the same two lists through the proxy's server-side rule in this process: the
//               cost per line without the pipes and the scheduler
//
// Run from the build folder: benchmarks/bench_FilterProxyBench --benchmark_repetitions=10
//   --benchmark_report_aggregates_only=true
#include "HelperBenchProcess.h"
#include "helper/FilterProxy.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <thread>

namespace {

using torvik::bench::Child;

// A tools/list result of about `total` bytes that lists "echo" first; with `loneSurrogate`, the
// last description ends inside an emoji, as a JavaScript server writes it.
std::string toolList(std::size_t total, bool loneSurrogate) {
  std::string result =
      R"({"jsonrpc":"2.0","id":1,"result":{"tools":[)"
      R"({"name":"echo","description":"Echoes the message.","inputSchema":{"type":"object"}})";
  for (int i = 0; result.size() < total; ++i) {
    result +=
        R"(,{"name":"tool-)" + std::to_string(i) +
        R"(","description":"Does one thing to the numbers a and b and returns the result as text.",)"
        R"("inputSchema":{"type":"object","properties":{"a":{"type":"number"},"b":{"type":"number"}}}})";
  }
  if (loneSurrogate) {
    result.insert(result.rfind(R"(.",)"), " \\ud83d");
  }
  return result + "]}}\n";
}

// The fixture server: runs before main when asked to, and never returns.
const bool kIsServer = [] {
  const char* size = std::getenv("TORVIK_BENCH_SERVER");
  if (size == nullptr) {
    return false;
  }
  const std::string head = R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":")";
  const std::string tail = "\"}]}}\n";
  const std::size_t total = std::strtoull(size, nullptr, 10);
  const char* list = std::getenv("TORVIK_BENCH_LIST");
  std::string result =
      list != nullptr
          ? toolList(total, std::string_view(list) == "lenient")
          : head +
                std::string(total > head.size() + tail.size() ? total - head.size() - tail.size() : 1, 'x') +
                tail;
  std::string pending;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n <= 0) {
      ::_exit(0);
    }
    std::size_t lines = 0;
    for (ssize_t i = 0; i < n; ++i) {
      lines += buffer[i] == '\n';
    }
    pending.clear();
    for (std::size_t i = 0; i < lines; ++i) {
      pending += result;
    }
    for (std::string_view rest = pending; !rest.empty();) {
      const ssize_t w = ::write(1, rest.data(), rest.size());
      if (w <= 0) {
        ::_exit(1);
      }
      rest.remove_prefix(static_cast<std::size_t>(w));
    }
  }
}();

enum Mode { direct = 0, proxy = 1, proxyHiding = 2 };

const std::string kRequest =
    R"({"jsonrpc":"2.0","id":12345,"method":"tools/call","params":{"name":"get-sum","arguments":{"a":2,"b":3}}})"
    "\n";

std::string hideFile(Mode mode) {
  const std::string path = std::string(TORVIK_BINARY_DIR) + "/bench-hide-" + std::to_string(mode) + ".json";
  std::FILE* file = std::fopen(path.c_str(), "w");
  std::fputs(mode == proxyHiding ? "{\"hide\":[\"echo\"]}\n" : "{\"hide\":[]}\n", file);
  std::fclose(file);
  return path;
}

std::unique_ptr<Child> peer(Mode mode, std::size_t resultBytes, const char* list = nullptr) {
  std::vector<std::string> server{"/proc/self/exe"};
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  server[0] = std::string(self, length > 0 ? static_cast<std::size_t>(length) : 0);
  std::map<std::string, std::string> environment{{"TORVIK_BENCH_SERVER", std::to_string(resultBytes)}};
  if (list != nullptr) {
    environment.emplace("TORVIK_BENCH_LIST", list);
  }
  if (mode == direct) {
    return std::make_unique<Child>(server, environment);
  }
  std::vector<std::string> argv{std::string(TORVIK_MCP_PATH), "filter", "--hide-file", hideFile(mode), "--"};
  argv.insert(argv.end(), server.begin(), server.end());
  return std::make_unique<Child>(argv, environment);
}

void finish(std::unique_ptr<Child>& child) {
  child->closeInput();
  child->readAll();
  child->wait();
}

void PingPong(benchmark::State& state) {
  auto child = peer(static_cast<Mode>(state.range(0)), 120);
  for (auto _ : state) {
    child->write(kRequest);
    child->readLines(1);
  }
  state.SetItemsProcessed(state.iterations());
  finish(child);
}

// A whole session as an agent has it: the server (or the proxy in front of it) started, one
// request answered, the input closed and the end waited for: what starting and ending the proxy
// add to a server's own start and end.
void Session(benchmark::State& state) {
  for (auto _ : state) {
    auto child = peer(static_cast<Mode>(state.range(0)), 120);
    child->write(kRequest);
    child->readLines(1);
    finish(child);
  }
}
BENCHMARK(Session)->ArgName("mode")->Arg(direct)->Arg(proxy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Calls to get-sum that name the hidden tool echo in their arguments, so the proxy parses them.
const std::string kReadRequests[] = {
    R"({"jsonrpc":"2.0","id":12345,"method":"tools/call","params":{"name":"get-sum","arguments":{"a":2,"b":3,"c":"echo"}}})"
    "\n",
    R"({"jsonrpc":"2.0","id":12345,"method":"tools/call","params":{"name":"get-sum","arguments":{"a":2,"b":3,"c":"echo \ud83d"}}})"
    "\n",
};

void PingPongRead(benchmark::State& state) {
  auto child = peer(proxyHiding, 120);
  const std::string& request = kReadRequests[state.range(0)];
  for (auto _ : state) {
    child->write(request);
    child->readLines(1);
  }
  state.SetItemsProcessed(state.iterations());
  finish(child);
}

void Pipelined(benchmark::State& state) {
  auto child = peer(static_cast<Mode>(state.range(0)), 120);
  constexpr std::size_t kCount = 10000;
  std::string batch;
  for (std::size_t i = 0; i < kCount; ++i) {
    batch += kRequest;
  }
  for (auto _ : state) {
    std::thread writer([&] { child->write(batch); });
    child->readLines(kCount);
    writer.join();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
  finish(child);
}

void BigResults(benchmark::State& state) {
  constexpr std::size_t kBytes = 8 * 1024 * 1024;
  auto child = peer(static_cast<Mode>(state.range(0)), kBytes);
  for (auto _ : state) {
    child->write(kRequest);
    child->readLines(1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
  finish(child);
}

void ToolList(benchmark::State& state) {
  auto child = peer(static_cast<Mode>(state.range(1)), 16 * 1024, state.range(0) == 0 ? "strict" : "lenient");
  for (auto _ : state) {
    child->write(kRequest);
    child->readLines(1);
  }
  state.SetItemsProcessed(state.iterations());
  finish(child);
}

void FilteredLine(benchmark::State& state) {
  std::string line = toolList(16 * 1024, state.range(0) == 1);
  line.pop_back();
  const torvik::ToolFilterCore::ToolNames hidden{"echo"};
  for (auto _ : state) {
    auto filtered = torvik::FilterProxy::filtered(line, hidden);
    benchmark::DoNotOptimize(filtered);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}

void modes(benchmark::internal::Benchmark* b) {
  b->ArgName("mode")->Arg(direct)->Arg(proxy)->Arg(proxyHiding)->UseRealTime();
}

} // namespace

BENCHMARK(PingPong)->Apply(modes)->Unit(benchmark::kMicrosecond);
BENCHMARK(PingPongRead)->ArgName("lenient")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Pipelined)->Apply(modes)->Unit(benchmark::kMillisecond);
BENCHMARK(BigResults)->Apply(modes)->Unit(benchmark::kMillisecond);
BENCHMARK(FilteredLine)->ArgName("lenient")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ToolList)
    ->ArgNames({"lenient", "mode"})
    ->ArgsProduct({{0, 1}, {direct, proxyHiding}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
