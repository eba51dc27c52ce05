// A full discovery pass and the quick pass over a generated home: the 17 catalogue files, 200
// Claude Code project folders with their shared ".mcp.json", and about 20,000 folders in all,
// most of them beyond the scan's depth or inside skipped folders. The bounded `find` over the
// same roots is measured alongside as the floor a walk cannot beat.
#include "discovery/AgentRegistry.h"
#include "discovery/ConfigDiscovery.h"
#include "discovery/ConfigScanner.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace torvik;

constexpr int kProjects = 200;

std::string server(const std::string& name) {
  return R"({"mcpServers": {")" + name + R"(": {"command": "npx", "args": ["-y", ")" + name + R"("]}}})";
}

class GeneratedHome {
public:
  GeneratedHome() {
    for (const KnownAgent& agent : AgentRegistry::known(m_home.paths())) {
      write(fs::relative(agent.path, m_home.path()).string(), catalogueFile(agent));
    }
    std::string projects;
    for (int i = 0; i < kProjects; ++i) {
      const std::string name = "p" + std::to_string(i);
      const std::string folder = (m_home.path() / ".config/projects" / name).string();
      write(".config/projects/" + name + "/.mcp.json", server(name + "-shared"));
      write(".config/projects/" + name + "/package.json",
            R"({"name": ")" + name + R"(", "version": "1.0.0"})");
      projects += (i == 0 ? "" : ",") + std::string("\"") + folder +
                  R"(": {"hasTrustDialogAccepted": true, "enabledMcpjsonServers": [")" + name +
                  R"(-shared"], "mcpServers": {")" + name + R"(-own": {"command": "own"}}})";
    }
    write(".claude.json", R"({"mcpServers": {"global": {"command": "g"}}, "projects": {)" + projects + "}}");
    // Wide and deep trees: app folders with settings files at the scan's last level, folders
    // below it that the walk never lists, and skipped folders that it never enters.
    for (int app = 0; app < 60; ++app) {
      const std::string base = ".config/app" + std::to_string(app);
      for (int sub = 0; sub < 10; ++sub) {
        const std::string folder = base + "/sub" + std::to_string(sub);
        write(folder + "/settings.json", R"({"theme": "dark", "fontSize": 13})");
        write(folder + "/notes.txt", "nothing to see");
        for (int leaf = 0; leaf < 12; ++leaf) {
          fs::create_directories(m_home.path() / folder / ("leaf" + std::to_string(leaf)) / "deeper");
        }
      }
      for (int module = 0; module < 25; ++module) {
        fs::create_directories(m_home.path() / base / "node_modules" / ("mod" + std::to_string(module)) /
                               "lib");
      }
    }
    for (int i = 0; i < 500; ++i) {
      fs::create_directories(m_home.path() / ".local/share" / ("data" + std::to_string(i)) / "x");
    }
    for (int i = 0; i < kProjects; ++i) {
      fs::create_directories(m_home.path() / "code" / ("repo" + std::to_string(i)) / "src/lib");
    }
    m_folders = countFolders();
    m_quickFiles = ConfigDiscovery::scanFiles(ConfigDiscovery::discover(m_home.paths(), m_cache));
  }

  const Paths paths() const { return m_home.paths(); }
  const std::vector<std::string>& quickFiles() const { return m_quickFiles; }
  std::size_t folders() const { return m_folders; }
  /// The cache the application keeps across passes.
  ParsedFileCache& cache() const { return m_cache; }

  // `find` over the scan roots, as deep as the walk reads files (three levels below a root).
  std::string findCommand() const {
    std::string command = "find";
    for (const std::string& root : ConfigScanner::defaultRoots(m_home.paths())) {
      command += " '" + root + "'";
    }
    return command + " -maxdepth 3 > /dev/null 2>&1";
  }

  // A new modification time makes the cache read the file again.
  void touch(const std::string& path) const {
    static long tick = 1'000'000'000;
    ++tick;
    const timespec times[2] = {{tick, 0}, {tick, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  }

private:
  std::string catalogueFile(const KnownAgent& agent) const {
    const std::string name = "srv-" + agent.label.substr(0, agent.label.find(' '));
    switch (agent.shape.kind()) {
    case ConfigShape::Kind::mcpServersTOML:
      return "[mcp_servers." + name + "]\ncommand = \"npx\"\nargs = [\"-y\", \"" + name + "\"]\n";
    case ConfigShape::Kind::gooseYAML:
      return "extensions:\n  " + name + ":\n    type: stdio\n    cmd: npx\n";
    case ConfigShape::Kind::mcpServersYAML:
      return "mcp_servers:\n  " + name + ":\n    command: npx\n";
    case ConfigShape::Kind::grokBotSettings:
      return R"({"mcpBoxServers": ["gmail"]})";
    case ConfigShape::Kind::tinycastDefaults:
      return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>mcpServers</key>)"
             R"(<string>[{"name":"tc","transport":{"stdio":{"command":"npx"}}}]</string></dict></plist>)";
    default:
      return server(name);
    }
  }

  void write(const std::string& relative, const std::string& content) const {
    m_home.write(relative, content);
  }

  std::size_t countFolders() const {
    std::size_t count = 0;
    for (const auto& item : fs::recursive_directory_iterator(m_home.path())) {
      count += item.is_directory() && !item.is_symlink() ? 1 : 0;
    }
    return count;
  }

  test::TempHome m_home;
  std::size_t m_folders = 0;
  std::vector<std::string> m_quickFiles;
  mutable ParsedFileCache m_cache;
};

const GeneratedHome& generatedHome() {
  static const auto home = std::make_unique<GeneratedHome>();
  return *home;
}

void BM_FullPass(benchmark::State& state) {
  const GeneratedHome& home = generatedHome();
  std::size_t found = 0;
  for (auto _ : state) {
    found = ConfigDiscovery::discover(home.paths(), home.cache()).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["configs"] = static_cast<double>(found);
  state.counters["folders"] = static_cast<double>(home.folders());
}
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond);

void BM_BoundedFind(benchmark::State& state) {
  const std::string command = generatedHome().findCommand();
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::system(command.c_str()));
  }
}
BENCHMARK(BM_BoundedFind)->Unit(benchmark::kMillisecond);

// What starting the shell and `find` costs by itself, to read BM_BoundedFind against.
void BM_SpawnOnly(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::system("find /nonexistent-torvik-bench -maxdepth 0 > /dev/null 2>&1"));
  }
}
BENCHMARK(BM_SpawnOnly)->Unit(benchmark::kMillisecond);

void BM_QuickPass(benchmark::State& state) {
  const GeneratedHome& home = generatedHome();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ConfigDiscovery::discover(home.paths(), home.quickFiles(), home.cache()).size());
  }
  state.counters["files"] = static_cast<double>(home.quickFiles().size());
}
BENCHMARK(BM_QuickPass)->Unit(benchmark::kMillisecond);

// The quick pass after edits of some scanned files: those are parsed again, the rest are free.
void BM_QuickPassAfterEdits(benchmark::State& state) {
  const GeneratedHome& home = generatedHome();
  const auto edited = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < edited && i < home.quickFiles().size(); ++i) {
      home.touch(home.quickFiles()[i]);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(ConfigDiscovery::discover(home.paths(), home.quickFiles(), home.cache()).size());
  }
}
BENCHMARK(BM_QuickPassAfterEdits)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
