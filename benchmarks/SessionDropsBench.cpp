#include "engine/SessionDrops.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <string>
#include <unistd.h>

namespace torvik {
namespace {

// A home with 50 projects, each with a session (live ones run as this process) and five servers whose MCP
// logs hold a mix of connection events and chatter: most logs about 40 KiB, one per project
// 1 MiB, of which only the last 256 KiB are read.
class SessionHome {
public:
  explicit SessionHome(int liveSessions) {
    const auto now = std::chrono::system_clock::now();
    const auto startedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    for (int project = 0; project < 50; ++project) {
      const std::string id = "session-" + std::to_string(project);
      const std::string cwd = "/home/ana/work/project_" + std::to_string(project);
      const int pid = project < liveSessions ? ::getpid() : 0; // 0 never runs
      m_home.write(".claude/sessions/" + id + ".json",
                   R"({"pid":)" + std::to_string(pid) + R"(,"sessionId":")" + id + R"(","cwd":")" + cwd +
                       R"(","startedAt":)" + std::to_string(startedMs) + "}");
      for (int server = 0; server < 5; ++server) {
        const std::size_t bytes = server == 0 ? 1024 * 1024 : 40 * 1024;
        m_home.write(".cache/claude-cli-nodejs/" + SessionDrops::logFolderName(cwd) + "/mcp-logs-server-" +
                         std::to_string(server) + "/2025-01-02.jsonl",
                     logText(id, bytes, server % 2 == 0));
      }
    }
  }
  const std::filesystem::path& path() const { return m_home.path(); }

private:
  static std::string logText(const std::string& session, std::size_t bytes, bool endsLost) {
    std::string text;
    int second = 0;
    while (text.size() < bytes) {
      const std::string time = "2025-01-02T10:" + std::string(second / 60 < 10 ? "0" : "") +
                               std::to_string(second / 60 % 60) + ":" + (second % 60 < 10 ? "0" : "") +
                               std::to_string(second % 60) + ".123Z";
      ++second;
      text += R"({"debug":"Tool 'search' completed successfully in 12ms","timestamp":")" + time +
              R"(","sessionId":")" + session +
              R"(","cwd":"/home/ana/work"})"
              "\n";
      text +=
          R"({"level":"info","message":"Sending request tools/call with arguments of some length to the server"})"
          "\n";
    }
    text +=
        R"({"error":"Connection failed: socket hang up","timestamp":"2025-01-02T23:59:59.000Z","sessionId":")" +
        session + "\"}\n";
    if (!endsLost) {
      text +=
          R"({"debug":"Successfully connected to server","timestamp":"2025-01-03T00:00:01.000Z","sessionId":")" +
          session + "\"}\n";
    }
    return text;
  }

  test::TempHome m_home;
};

void BM_SessionDrops50Projects(benchmark::State& state) {
  SessionHome home(static_cast<int>(state.range(0)));
  std::size_t drops = 0;
  for (auto _ : state) {
    const auto result = SessionDrops::read(home.path());
    drops = 0;
    for (const auto& [name, list] : result) {
      drops += list.size();
    }
    benchmark::DoNotOptimize(drops);
  }
  state.counters["drops"] = static_cast<double>(drops);
}
// Live sessions: none, a typical few, and every project at once.
BENCHMARK(BM_SessionDrops50Projects)->Arg(0)->Arg(3)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace torvik
