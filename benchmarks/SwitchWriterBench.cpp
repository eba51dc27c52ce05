// Switching one server of a 5 MB ~/.claude.json with 2,000 projects, the size real users reach:
// the span editor's edit plus the switch writer's safe write (before-text checks, a backup, a
// flushed temporary file, the rename and the folder flush). `cp` + `sync` of the same file is
// measured in the same run as the yardstick (goal: the switch within twice its time).
#include "support/TempHome.h"
#include "switches/JSONSpanEditor.h"
#include "switches/SwitchWriter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace torvik;

constexpr int kProjects = 2000;

/// One project as Claude Code keeps it: trust flags, tool lists, a pasted history and servers.
std::string project(int i) {
  std::string history;
  for (int h = 0; h < 6; ++h) {
    history += std::string(h == 0 ? "" : ",\n") + "        {\n          \"display\": \"refactor the module " +
               std::to_string(h) + " and run the tests again, then commit " + std::string(180, 'x') +
               "\",\n          \"pastedContents\": {}\n        }";
  }
  return "    \"/home/user/code/project-" + std::to_string(i) + "\": {\n" +
         "      \"allowedTools\": [],\n      \"history\": [\n" + history + "\n      ],\n" +
         "      \"mcpContextUris\": [],\n      \"mcpServers\": {\n" +
         "        \"postgres\": {\n          \"command\": \"npx\",\n          \"args\": [\"-y\", \"pg\", "
         "\"postgresql://localhost/db" +
         std::to_string(i) + "\"]\n        }\n      },\n" +
         "      \"enabledMcpjsonServers\": [],\n      \"disabledMcpjsonServers\": [],\n" +
         "      \"hasTrustDialogAccepted\": true,\n      \"projectOnboardingSeenCount\": 4,\n" +
         "      \"lastCost\": 0.4213,\n      \"lastDuration\": 812345\n    }";
}

std::string claudeJSON() {
  std::string text =
      "{\n  \"numStartups\": 412,\n  \"theme\": \"dark\",\n  \"mcpServers\": {\n"
      "    \"github\": {\n      \"command\": \"npx\",\n      \"args\": [\"-y\", \"gh\"]\n    }\n  },\n"
      "  \"projects\": {\n";
  for (int i = 0; i < kProjects; ++i) {
    text += project(i) + (i + 1 < kProjects ? ",\n" : "\n");
  }
  return text + "  },\n  \"userID\": \"0123456789abcdef\"\n}\n";
}

class ClaudeHome {
public:
  ClaudeHome() : m_text(claudeJSON()) { m_file = m_home.write(".claude.json", m_text); }
  const fs::path& file() const { return m_file; }
  const test::TempHome& home() const { return m_home; }
  std::string& text() { return m_text; }

private:
  test::TempHome m_home;
  std::string m_text;
  fs::path m_file;
};

const JSONSpanEditor::Path kServers{"projects", "/home/user/code/project-1000", "mcpServers"};

void BM_EditOnly(benchmark::State& state) {
  ClaudeHome claude;
  for (auto _ : state) {
    auto removed = JSONSpanEditor::removeMember(claude.text(), kServers, "postgres");
    benchmark::DoNotOptimize(removed);
  }
  state.SetLabel(std::to_string(claude.text().size() / 1024) + " KiB");
}
BENCHMARK(BM_EditOnly)->Unit(benchmark::kMillisecond);

void BM_EditAndSafeWrite(benchmark::State& state) {
  ClaudeHome claude;
  const Paths paths = claude.home().paths();
  std::string removedValue;
  bool parked = false;
  for (auto _ : state) {
    // Alternately take the server out and put it back, so each run edits the file as it is.
    std::string after;
    if (!parked) {
      auto removed = JSONSpanEditor::removeMember(claude.text(), kServers, "postgres");
      after = std::move(removed->text);
      removedValue = std::move(removed->valueText);
    } else {
      after = *JSONSpanEditor::insertMember(claude.text(), kServers, "postgres", removedValue);
    }
    SwitchPlan plan;
    SwitchChange change;
    change.agents = {"Code"};
    change.path = claude.file().string();
    change.before = std::move(claude.text());
    change.after = std::move(after);
    plan.changes.push_back(std::move(change));
    const auto outcome =
        SwitchWriter::apply(plan, paths.backupsDir(), paths.parkedDir(), std::chrono::system_clock::now());
    if (outcome.error) {
      state.SkipWithError("the write failed");
      break;
    }
    claude.text() = std::move(plan.changes.front().after);
    parked = !parked;
  }
  state.SetLabel(std::to_string(claude.text().size() / 1024) + " KiB");
}
BENCHMARK(BM_EditAndSafeWrite)->Unit(benchmark::kMillisecond);

void BM_CopyAndSync(benchmark::State& state) {
  ClaudeHome claude;
  const std::string command =
      "cp '" + claude.file().string() + "' '" + (claude.home().path() / "copy.json").string() + "' && sync";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
  }
}
BENCHMARK(BM_CopyAndSync)->Unit(benchmark::kMillisecond);

} // namespace
