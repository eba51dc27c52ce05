// A first usage refresh over 1 GB of generated Claude Code transcripts, against `grep -c mcp__`
// over the same files in the same run; the peak memory of the refresh; and the cost of a second
// refresh with nothing new. The transcripts are generated into a temporary folder under /tmp
// and deleted at the end of the run.

#include "platform/MemoryDefaults.h"
#include "platform/Paths.h"
#include "usage/ClaudeCodeUsageReader.h"
#include "usage/UsageReaders.h"
#include "usage/UsageStore.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace torvik {
namespace {

constexpr std::size_t kCorpusBytes = std::size_t{1} << 30;
constexpr std::size_t kFileBytes = 5 * 1024 * 1024;
constexpr int kMcpEvery = 50; // one line in fifty is an MCP tool call

/// Realistic transcript lines: user prompts, assistant text, built-in tool calls with their
/// results (the long lines), and MCP tool calls.
class TranscriptWriter {
public:
  explicit TranscriptWriter(uint32_t seed) : m_random(seed) {
    static const char* const kWords[] = {"the",     "build",   "fails", "because", "config", "server",
                                         "returns", "error",   "when",  "tests",   "run",    "with",
                                         "missing", "token",   "path",  "module",  "found",  "update",
                                         "handler", "request", "value"};
    while (m_pool.size() < 256 * 1024) {
      m_pool += kWords[m_random() % std::size(kWords)];
      m_pool += m_random() % 17 == 0 ? "\\n" : " ";
    }
  }

  std::string line(int index, const std::string& session, int64_t seconds) {
    const std::string common = R"("parentUuid":")" + uuid() +
                               R"(","isSidechain":false,"userType":"external",)"
                               R"("cwd":"/home/dev/project-alpha","sessionId":")" +
                               session + R"(","version":"1.0.51","gitBranch":"main",)";
    const std::string timestamp = R"("uuid":")" + uuid() + R"(","timestamp":")" + isoTime(seconds) + "\"}";
    if (index % kMcpEvery == kMcpEvery - 1) {
      static const char* const kServers[] = {"github",     "linear", "postgres",
                                             "filesystem", "sentry", "plugin_dev_browser"};
      static const char* const kTools[] = {"create_issue", "list_issues", "query",
                                           "read_file",    "search",      "navigate"};
      return "{" + common + R"("type":"assistant","message":{"id":"msg_)" + uuid() +
             R"(","type":"message","role":"assistant","model":"claude-sonnet-4","content":[{"type":"text","text":")" +
             text(80, 400) + R"("},{"type":"tool_use","id":"toolu_)" + uuid() + R"(","name":"mcp__)" +
             kServers[m_random() % std::size(kServers)] + "__" + kTools[m_random() % std::size(kTools)] +
             R"(","input":{"query":")" + text(40, 600) +
             R"("}}],"stop_reason":"tool_use","stop_sequence":null,"usage":{"input_tokens":18211,"output_tokens":96}},)" +
             timestamp;
    }
    switch (m_random() % 4) {
    case 0:
      return "{" + common + R"("type":"user","message":{"role":"user","content":")" + text(100, 1500) +
             "\"}," + timestamp;
    case 1:
      return "{" + common + R"("type":"assistant","message":{"id":"msg_)" + uuid() +
             R"(","type":"message","role":"assistant","model":"claude-sonnet-4","content":[{"type":"text","text":")" +
             text(200, 3000) +
             R"("}],"stop_reason":"end_turn","stop_sequence":null,"usage":{"input_tokens":9120,"output_tokens":412}},)" +
             timestamp;
    case 2:
      return "{" + common + R"("type":"assistant","message":{"id":"msg_)" + uuid() +
             R"(","type":"message","role":"assistant","model":"claude-sonnet-4","content":[{"type":"tool_use","id":"toolu_)" +
             uuid() + R"(","name":"Bash","input":{"command":"npm test -- --runInBand","description":")" +
             text(20, 120) +
             R"("}}],"stop_reason":"tool_use","stop_sequence":null,"usage":{"input_tokens":9000,"output_tokens":61}},)" +
             timestamp;
    default:
      return "{" + common + R"("type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_)" +
             uuid() + R"(","type":"tool_result","content":")" + text(500, 20000) +
             R"(","is_error":false}]},"toolUseResult":{"stdout":"see above","stderr":"","interrupted":false},)" +
             timestamp;
    }
  }

private:
  std::string text(std::size_t least, std::size_t most) {
    const std::size_t length = least + m_random() % (most - least);
    const std::size_t start = m_random() % (m_pool.size() - length - 2);
    std::string piece = m_pool.substr(start, length);
    if (piece.back() == '\\') {
      piece.pop_back(); // never end inside an escape
    }
    if (!piece.empty() && piece.front() == 'n' && start > 0 && m_pool[start - 1] == '\\') {
      piece.front() = ' ';
    }
    return piece;
  }
  std::string uuid() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id(24, '0');
    for (auto& c : id) {
      c = kHex[m_random() % 16];
    }
    return id;
  }
  static std::string isoTime(int64_t seconds) { return IsoDate::format(Date{std::chrono::seconds(seconds)}); }

  std::mt19937_64 m_random;
  std::string m_pool;
};

/// The generated home folder; removed when the run ends.
class Corpus {
public:
  Corpus() {
    char folder[] = "/tmp/torvik-usage-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
      std::abort();
    }
    m_home = folder;
    const auto projects = m_home / ".claude" / "projects" / "-home-dev-project-alpha";
    std::filesystem::create_directories(projects);
    TranscriptWriter writer(42);
    int64_t seconds = 1'748'768'400; // 2025-06-01
    int lineIndex = 0;
    for (int file = 0; m_bytes < kCorpusBytes; ++file) {
      const std::string session = "session-" + std::to_string(file);
      const auto path = projects / (session + ".jsonl");
      std::ofstream out(path, std::ios::binary);
      std::size_t written = 0;
      while (written < kFileBytes && m_bytes + written < kCorpusBytes) {
        std::string line = writer.line(lineIndex++, session, seconds += 7);
        line += '\n';
        out << line;
        written += line.size();
      }
      m_bytes += written;
      m_files.push_back(path);
    }
    // Write the gigabyte back now, so that no measurement competes with the write-back.
    ::sync();
  }
  ~Corpus() {
    std::error_code error;
    std::filesystem::remove_all(m_home, error);
  }
  Corpus(const Corpus&) = delete;
  Corpus& operator=(const Corpus&) = delete;

  const std::filesystem::path& home() const { return m_home; }
  const std::vector<std::filesystem::path>& files() const { return m_files; }
  std::size_t bytes() const { return m_bytes; }

private:
  std::filesystem::path m_home;
  std::vector<std::filesystem::path> m_files;
  std::size_t m_bytes = 0;
};

Corpus& corpus() {
  static Corpus instance;
  return instance;
}

UsageStore::RefreshInput refreshInput(const UsageFile::Cursors& cursors) {
  UsageStore::RefreshInput input;
  input.readers = UsageReaders::all(Paths(corpus().home()));
  input.cursors = cursors;
  input.knownServers = {"github", "linear", "postgres", "filesystem", "sentry", "browser"};
  input.directory = Paths(corpus().home()).dataDir();
  input.zone = std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createTimeZone("Europe/Berlin"));
  return input;
}

// Peak resident memory since the last reset, in MiB.
void resetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}
double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) {
      return std::stod(line.substr(6)) / 1024.0;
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

/// `grep -c mcp__` over every transcript; the total of its counts.
int64_t grepCount() {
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
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  int64_t matches = 0;
  std::ifstream in(counts);
  for (std::string line; std::getline(in, line);) {
    matches += std::stoll(line.substr(line.rfind(':') + 1));
  }
  return matches;
}

double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GrepCountMcp(benchmark::State& state) {
  corpus(); // generated before the timing starts
  int64_t matches = 0;
  for (auto _ : state) {
    matches = grepCount();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes()));
  state.counters["files"] = static_cast<double>(corpus().files().size());
  state.counters["matches"] = static_cast<double>(matches);
}

// Each timed refresh is preceded by an untimed grep over the same files, so "vsGrep" compares
// the two under the same load on the machine.
void BM_FirstRefresh(benchmark::State& state) {
  const auto input = refreshInput({});
  double peak = 0;
  int64_t events = 0;
  double grepSeconds = 0;
  double refreshSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    grepSeconds += secondsOf([] { grepCount(); });
    resetPeakMemory();
    state.ResumeTiming();
    refreshSeconds += secondsOf([&] { events = countEvents(UsageStore::process(input).buckets); });
    state.PauseTiming();
    peak = std::max(peak, peakMemoryMiB());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes()));
  state.counters["events"] = static_cast<double>(events);
  state.counters["peakRSS_MiB"] = peak;
  state.counters["vsGrep"] = refreshSeconds / grepSeconds;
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
