#include "settings/ConnectStatuses.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <string>

namespace torvik {
namespace {

// A home as a heavy user has it: Claude Code's file with 2000 projects (about 8 MiB, torvik
// only in the last one, so every project is looked at), and a config for each other agent.
class ConnectHome {
public:
  ConnectHome() {
    std::string claude = R"({"numStartups":412,"mcpServers":{"github":{"command":"npx"}},"projects":{)";
    for (int project = 0; project < 2000; ++project) {
      claude += (project == 0 ? "" : ",") + std::string(R"("/home/ana/work/project_)") +
                std::to_string(project) + R"(":{"allowedTools":[],"history":[)";
      for (int line = 0; line < 20; ++line) {
        claude += (line == 0 ? "" : ",") +
                  std::string(R"({"display":"fix the failing test in the parser please",)") +
                  R"("pastedContents":{}})";
      }
      claude +=
          R"(],"mcpServers":{)" + std::string(project == 1999 ? R"("torvik":{"command":"x"})" : "") + "}}";
    }
    claude += "}}";
    m_home.write(".claude.json", claude);
    const std::string json = R"({"mcpServers":{"github":{"command":"npx","args":["-y","gh"]}}})";
    for (const char* file : {".cursor/mcp.json", ".config/Claude/claude_desktop_config.json",
                             ".codeium/windsurf/mcp_config.json", ".kimi-code/mcp.json"}) {
      m_home.write(file, json);
    }
    m_home.write(".config/Code/User/mcp.json", R"({"servers":{"github":{"type":"stdio","command":"npx"}}})");
    m_home.write(".codex/config.toml",
                 "model = \"o3\"\n\n[mcp_servers.github]\ncommand = \"npx\"\nargs = [\"gh\"]\n");
    m_home.write(".config/goose/config.yaml", "extensions:\n  github:\n    cmd: npx\n    enabled: true\n");
    m_home.write(".hermes/config.yaml", "mcp_servers:\n  github:\n    command: npx\n");
  }
  Paths paths() const { return m_home.paths(); }

private:
  test::TempHome m_home;
};

// One refresh of the Connect tab: every agent's state, read as the worker reads it.
void BM_ConnectRefresh(benchmark::State& state) {
  const ConnectHome home;
  const AgentLookup lookup{home.paths(), {"/usr/local/bin", "/usr/bin", "/bin"}, {"/usr/share/applications"}};
  for (auto _ : state) {
    for (const AgentHost& host : AgentHost::all()) {
      benchmark::DoNotOptimize(lookup.status(host));
    }
  }
}
BENCHMARK(BM_ConnectRefresh)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace torvik
