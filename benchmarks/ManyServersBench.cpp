// The torvik executable (offscreen) over homes that declare many servers whose command fails at
// once. Reports, per home:
// - check_s: from torvik's start until status.json says the first check is done, against
//   floor_s, the same commands started by hand six at a time (each waited for);
// - first_write_s and longest_gap_s: the first write of status.json, and the longest time between
//   two writes of it until the one that ends the check (a stalled main thread shows here);
// - main_cpu_s and main_cpu_share: the CPU time of torvik's main thread until the check was done,
//   and that time over check_s;
// - sigterm_s: in a second run, from SIGTERM, sent right after the first write of status.json
//   (a check is running), until torvik has ended.
// A run that does not end within its limit counts the limit and reports finished 0 (exited 0).
//
// `shared` 1 declares every server with one launch setup, so one probe's result is applied to all.
// BM_ManyFailingServersWithSecrets gives each server a key of its own: every text is then masked
// with the values of all of them.

#include "ApplicationKit.h"
#include "platform/ScopeGuard.h"
#include "support/TempHome.h"
#include "support/TorvikProcess.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifdef TORVIK_APP_PATH
namespace torvik {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kAtOnce = 6;
constexpr auto kCheckLimit = 180s;
constexpr auto kExitLimit = 30s;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

std::string instance(int i) {
  return std::to_string(i);
}

// Cursor's config declaring `count` servers that fail at once; distinct environments make distinct
// launch setups unless `shared`.
std::string failingServers(int count, bool shared, bool secrets = false) {
  nlohmann::json servers = nlohmann::json::object();
  for (int i = 0; i < count; ++i) {
    nlohmann::json server = {{"command", "false"}};
    if (!shared) {
      server["env"] = {{"TORVIK_BENCH_INSTANCE", instance(i)}};
    }
    if (secrets) {
      server["env"]["API_KEY"] = "bench-Key-" + instance(i) + "-Plover-Quail";
    }
    servers["failing-" + instance(i)] = server;
  }
  return nlohmann::json{{"mcpServers", servers}}.dump();
}

// Seconds to run the same commands by hand, `width` at a time, each waited for.
double handStarted(int count, int width) {
  const auto start = Clock::now();
  int started = 0;
  int running = 0;
  while (started < count || running > 0) {
    while (running < width && started < count) {
      std::vector<std::string> texts;
      for (char** entry = environ; *entry != nullptr; ++entry) {
        texts.emplace_back(*entry);
      }
      texts.push_back("TORVIK_BENCH_INSTANCE=" + instance(started));
      std::vector<char*> envp;
      for (auto& text : texts) {
        envp.push_back(text.data());
      }
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>("false"), nullptr};
      pid_t pid = -1;
      if (posix_spawnp(&pid, "false", nullptr, nullptr, argv, envp.data()) == 0) {
        ++running;
      }
      ++started;
    }
    if (running > 0 && ::wait(nullptr) > 0) {
      --running;
    }
  }
  return secondsSince(start);
}

// The CPU seconds of one thread of a process; 0 once it is gone.
double threadCpuSeconds(pid_t pid, pid_t thread) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) {
    return 0;
  }
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) {
      ticks += std::strtod(field.c_str(), nullptr);
    }
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The moments status.json is replaced in a folder, told by inotify.
class StatusWrites {
public:
  explicit StatusWrites(const std::filesystem::path& folder)
      : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_file(folder / "status.json") {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ::inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~StatusWrites() { ::close(m_fd); }
  StatusWrites(const StatusWrites&) = delete;
  StatusWrites& operator=(const StatusWrites&) = delete;

  /// Waits up to `limit` for the next write of status.json; its moment, or nothing.
  std::optional<Clock::time_point> next(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      alignas(inotify_event) char buffer[4096];
      const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
      bool written = false;
      for (ssize_t at = 0; at < count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        written = written || (event->len > 0 && std::string_view(event->name) == "status.json");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      if (written) {
        return Clock::now();
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left <= 0ms) {
        return std::nullopt;
      }
      pollfd watched{m_fd, POLLIN, 0};
      ::poll(&watched, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    }
  }

  /// True when the file on disk says the first check is done and no check runs.
  bool checkDone() const {
    std::ifstream in(m_file);
    const auto document = nlohmann::json::parse(in, nullptr, false);
    return document.is_object() && document.value("firstCheckDone", false) &&
           !document.value("checking", true);
  }

private:
  int m_fd;
  std::filesystem::path m_file;
};

struct CheckRun {
  bool finished = false;
  double check = 0;
  double firstWrite = 0;
  double longestGap = 0;
  double writes = 0;
  double mainCpu = 0;
};

CheckRun firstCheck(const std::string& config) {
  test::TempHome home;
  home.write(".cursor/mcp.json", config);
  StatusWrites writes(home.paths().dataDir());
  CheckRun run;
  const auto start = Clock::now();
  bench::Application application(TORVIK_APP_PATH, home);
  std::optional<Clock::time_point> last;
  while (application.started()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(kCheckLimit - (Clock::now() - start));
    const auto written = writes.next(std::max(left, 0ms));
    const auto now = written.value_or(Clock::now());
    if (last) {
      run.longestGap = std::max(run.longestGap, std::chrono::duration<double>(now - *last).count());
    } else {
      run.firstWrite = std::chrono::duration<double>(now - start).count();
    }
    if (!written) {
      break;
    }
    last = now;
    ++run.writes;
    if (writes.checkDone()) {
      run.finished = true;
      break;
    }
  }
  run.check = secondsSince(start);
  run.mainCpu = threadCpuSeconds(application.pid(), application.pid());
  return run;
}

// Seconds from SIGTERM, sent once a check runs, until torvik has ended; nothing when it did not.
std::optional<double> quitDuringCheck(const std::string& config) {
  test::TempHome home;
  home.write(".cursor/mcp.json", config);
  StatusWrites writes(home.paths().dataDir());
  test::TorvikProcess process(bench::applicationPath(TORVIK_APP_PATH), home);
  if (!process.started() || !writes.next(kCheckLimit)) {
    return std::nullopt;
  }
  const auto sent = Clock::now();
  process.signal(SIGTERM);
  if (!process.waitForExit(kExitLimit)) {
    return std::nullopt;
  }
  return secondsSince(sent);
}

void runFailingServers(benchmark::State& state, bool secrets) {
  const int count = static_cast<int>(state.range(0));
  const bool shared = state.range(1) == 1;
  const std::string config = failingServers(count, shared, secrets);
  std::vector<double> floors, checks, firstWrites, gaps, writeCounts, cpus, shares, quits;
  double finished = 1;
  double exited = 1;
  for (auto _ : state) {
    floors.push_back(handStarted(shared ? 1 : count, kAtOnce));
    const CheckRun run = firstCheck(config);
    finished = std::min(finished, run.finished ? 1.0 : 0.0);
    checks.push_back(run.check);
    firstWrites.push_back(run.firstWrite);
    gaps.push_back(run.longestGap);
    writeCounts.push_back(run.writes);
    cpus.push_back(run.mainCpu);
    shares.push_back(run.check > 0 ? run.mainCpu / run.check : 0);
    const auto quit = quitDuringCheck(config);
    exited = std::min(exited, quit ? 1.0 : 0.0);
    quits.push_back(quit.value_or(std::chrono::duration<double>(kExitLimit).count()));
    state.SetIterationTime(run.check);
  }
  state.counters["floor_s"] = medianOf(floors);
  state.counters["check_s"] = medianOf(checks);
  state.counters["finished"] = finished;
  state.counters["first_write_s"] = medianOf(firstWrites);
  state.counters["longest_gap_s"] = *std::max_element(gaps.begin(), gaps.end());
  state.counters["writes"] = medianOf(writeCounts);
  state.counters["main_cpu_s"] = medianOf(cpus);
  state.counters["main_cpu_share"] = medianOf(shares);
  state.counters["sigterm_s"] = *std::max_element(quits.begin(), quits.end());
  state.counters["exited"] = exited;
}
void BM_ManyFailingServers(benchmark::State& state) {
  runFailingServers(state, false);
}
void BM_ManyFailingServersWithSecrets(benchmark::State& state) {
  runFailingServers(state, true);
}
BENCHMARK(BM_ManyFailingServers)
    ->ArgNames({"servers", "shared"})
    ->Args({200, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_ManyFailingServers)
    ->ArgNames({"servers", "shared"})
    ->Args({5000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_ManyFailingServersWithSecrets)
    ->ArgNames({"servers", "shared"})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
} // namespace torvik
#endif
