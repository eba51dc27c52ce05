// A first usage refresh over about 1 GB of generated Claude Code transcripts (TORVIK_USAGE_BENCH_MB
// sets another size), against `grep -c mcp__` over the same files in the same run; the peak memory
// of the refresh; and the cost of a second refresh with nothing new. The whole run, the grep child
// included, is pinned to one core (the first the process may use), and the transcripts are read
// once before any timing so that both sides find them in the page cache. The transcripts are
// generated into a temporary folder under /tmp and deleted at the end of the run.

#include "TranscriptCorpus.h"
#include "platform/Paths.h"
#include "usage/ClaudeCodeUsageReader.h"
#include "usage/UsageReaders.h"
#include "usage/UsageStore.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace torvik {
namespace {

// Pins the process to the first core it may run on; children inherit it.
bool pinToOneCore() {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return false;
  }
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      return ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
  }
  return false;
}

/// The generated home folder, made once per run, in the page cache, and removed when the run ends.
bench::TranscriptCorpus& corpus() {
  static bench::TranscriptCorpus& instance = []() -> bench::TranscriptCorpus& {
    pinToOneCore();
    static bench::TranscriptCorpus made(bench::corpusBytesFromEnvironment(), 200);
    made.warm();
    return made;
  }();
  return instance;
}

UsageStore::RefreshInput refreshInput(const UsageFile::Cursors& cursors) {
  UsageStore::RefreshInput input;
  input.readers = UsageReaders::all(Paths(corpus().home()));
  input.cursors = cursors;
  input.knownServers = {"github", "linear", "postgres", "filesystem", "sentry", "browser", "playwright"};
  input.directory = Paths(corpus().home()).dataDir();
  input.zone = std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone("Europe/Berlin"));
  return input;
}

// Peak resident memory since the last reset, in MiB.
void resetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
double statusMiB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) {
      return std::stod(line.substr(field.size())) / 1024.0;
    }
  }
  return 0;
}

int64_t countEvents(const Buckets& buckets) {
  int64_t total = 0;
  for (const auto& [key, days] : buckets) {
    for (const auto& [day, count] : days) {
      total += count;
    }
  }
  return total;
}

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}
double cpuSeconds(const rusage& usage) {
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// Wall-clock and processor time of one piece of work.
struct Timing {
  double wall = 0;
  double cpu = 0;
  Timing& operator+=(const Timing& other) {
    wall += other.wall;
    cpu += other.cpu;
    return *this;
  }
};

template <class Work> Timing timed(Work&& work) {
  rusage before{};
  ::getrusage(RUSAGE_THREAD, &before);
  const auto start = std::chrono::steady_clock::now();
  work();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage after{};
  ::getrusage(RUSAGE_THREAD, &after);
  return {wall, cpuSeconds(after) - cpuSeconds(before)};
}

struct GrepRun {
  int64_t matches = -1;
  Timing timing;
};

/// `grep -c mcp__` over every transcript as a child on the same core: the total of its counts
/// and its own times.
GrepRun grepCount() {
  std::vector<std::string> args{"grep", "-c", "mcp__", "--"};
  for (const auto& file : corpus().files()) {
    args.push_back(file.native());
  }
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  // Not /dev/null: grep notices that nobody reads its output and stops at the first match.
  const std::string counts = (corpus().home() / "grep-counts.txt").native();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, counts.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  GrepRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return run;
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.timing = {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                cpuSeconds(usage)};
  run.matches = 0;
  std::ifstream in(counts);
  for (std::string line; std::getline(in, line);) {
    run.matches += std::stoll(line.substr(line.rfind(':') + 1));
  }
  return run;
}

void BM_GrepCountMcp(benchmark::State& state) {
  corpus(); // generated before the timing starts
  int64_t matches = 0;
  for (auto _ : state) {
    matches = grepCount().matches;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes()));
  state.counters["files"] = static_cast<double>(corpus().files().size());
  state.counters["matches"] = static_cast<double>(matches);
}

// Each timed refresh follows an untimed grep over the same files, so that "vsGrep" (wall-clock
// time) and "vsGrepCpu" (processor time, which other load on the machine disturbs less) compare
// the two under the same conditions.
void BM_FirstRefresh(benchmark::State& state) {
  const auto input = refreshInput({});
  double peak = 0;
  double before = 0;
  int64_t events = 0;
  Timing grep;
  Timing refresh;
  for (auto _ : state) {
    state.PauseTiming();
    grep += grepCount().timing;
    resetPeakMemory();
    before = statusMiB("VmRSS:");
    state.ResumeTiming();
    refresh += timed([&] { events = countEvents(UsageStore::process(input).buckets); });
    state.PauseTiming();
    peak = std::max(peak, statusMiB("VmHWM:"));
    state.ResumeTiming();
  }
  const auto runs = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes()));
  state.counters["events"] = static_cast<double>(events);
  state.counters["peakRSS_MiB"] = peak;
  state.counters["rssBefore_MiB"] = before;
  state.counters["grep_ms"] = grep.wall / runs * 1000;
  state.counters["grepCpu_ms"] = grep.cpu / runs * 1000;
  state.counters["refreshCpu_ms"] = refresh.cpu / runs * 1000;
  state.counters["vsGrep"] = refresh.wall / grep.wall;
  state.counters["vsGrepCpu"] = refresh.cpu / grep.cpu;
}

void BM_SecondRefreshNothingNew(benchmark::State& state) {
  const auto first = UsageStore::process(refreshInput({}));
  const auto input = refreshInput(first.cursors);
  for (auto _ : state) {
    const auto output = UsageStore::process(input);
    benchmark::DoNotOptimize(output.cursors.size());
  }
  state.counters["files"] = static_cast<double>(corpus().files().size());
  state.counters["perFile"] =
      benchmark::Counter(static_cast<double>(corpus().files().size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The transcript reader alone, a second time with nothing new: a walk of the folder and a stat
// of each file, no file opened.
void BM_SecondTranscriptReadNothingNew(benchmark::State& state) {
  const ClaudeCodeUsageReader reader("Code", corpus().home() / ".claude" / "projects");
  const auto first = reader.read({}, {});
  for (auto _ : state) {
    const auto again = reader.read(first.cursor, {});
    benchmark::DoNotOptimize(again.events.size());
  }
  state.counters["perFile"] =
      benchmark::Counter(static_cast<double>(corpus().files().size()),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_GrepCountMcp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FirstRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SecondRefreshNothingNew)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SecondTranscriptReadNothingNew)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace torvik
