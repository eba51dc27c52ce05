// The detail card's two time goals, on their core side: the words and flags of a card drawn for
// the row picked in a panel of 300 servers (goal: the card's first frame within 16 ms, of which
// this is the part that does not draw), and the switch sheet of a change in a 5 MB config file,
// planned from the file and worded with its exact lines (goal: ready within 100 ms).
#include "CardBenchServers.h"
#include "card/DetailCard.h"
#include "card/SwitchSheet.h"
#include "support/TempHome.h"
#include "switches/SwitchPlanner.h"
#include "unit/panel/PanelTestKit.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace torvik;
using test::GroupBuilder;

void BM_CardOfARowAmong300Servers(benchmark::State& bench) {
  test::PanelFixture f;
  for (int i = 0; i < 300; ++i) {
    f.engine.groupList.push_back(bench::cardBenchServer(i));
  }
  f.engine.hiddenByGroup["server-140"] = {{"id:Code:server-140", {"server-140_tool_3"}},
                                          {"id:Cursor:server-140", {}}};
  auto& state = f.make();
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
  int row = 0;
  for (auto _ : bench) {
    const std::string name = "server-" + std::to_string(140 + (row++ % 2));
    state.rowClicked(name);
    state.loadHiddenTools(name);
    const auto group = state.selectedGroup();
    benchmark::DoNotOptimize(DetailCard::view(state, *group, {}, {f.now, "/home/u", *zone}));
  }
}
BENCHMARK(BM_CardOfARowAmong300Servers)->Unit(benchmark::kMillisecond);

/// The card's words and flags alone, for the same panel, without the selection's own work.
void BM_CardWordsOfOneServer(benchmark::State& bench) {
  test::PanelFixture f;
  for (int i = 0; i < 300; ++i) {
    f.engine.groupList.push_back(bench::cardBenchServer(i));
  }
  auto& state = f.make();
  state.rowClicked("server-140");
  const auto group = state.selectedGroup();
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
  for (auto _ : bench) {
    benchmark::DoNotOptimize(DetailCard::view(state, *group, {}, {f.now, "/home/u", *zone}));
  }
}
BENCHMARK(BM_CardWordsOfOneServer)->Unit(benchmark::kMicrosecond);

/// A config of about 5 MB whose servers sit beside a large block of other settings (as agents
/// that keep histories in the same file do); `servers` other servers stand beside the one switched.
std::string bigConfig(int servers, int projects) {
  std::string text = "{\n  \"mcpServers\": {\n";
  text +=
      "    \"github\": {\n      \"command\": \"npx\",\n      \"args\": [\"-y\", \"@x/server-github\"]\n    }";
  for (int i = 0; i < servers; ++i) {
    text += ",\n    \"filler-" + std::to_string(i) +
            "\": {\n      \"command\": \"node\",\n      \"args\": [\"/opt/servers/filler/index.js\", "
            "\"--port\", \"" +
            std::to_string(4000 + i) + "\"],\n      \"env\": {\"LOG_LEVEL\": \"debug\"}\n    }";
  }
  text += "\n  },\n  \"projects\": {\n";
  for (int p = 0; p < projects; ++p) {
    text += "    \"/home/user/code/project-" + std::to_string(p) + "\": {\"history\": [";
    for (int h = 0; h < 6; ++h) {
      text += std::string(h == 0 ? "" : ", ") + "{\"display\": \"refactor the module and run the tests " +
              std::string(360, 'x') + "\"}";
    }
    text += "], \"hasTrustDialogAccepted\": true}" + std::string(p + 1 < projects ? ",\n" : "\n");
  }
  return text + "  }\n}\n";
}

void BM_SheetOfAChangeInA5MBConfig(benchmark::State& bench) {
  test::TempHome home;
  const auto file = home.write(".cursor/mcp.json",
                               bigConfig(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1))));
  bench.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  ServerConfig entry;
  entry.id = "reg:Cursor:github";
  entry.name = "github";
  entry.source = {"Cursor", file.string()};
  entry.command = "npx";
  test::PanelFixture f;
  f.engine.groupList = {GroupBuilder("github", HealthState::healthy).source("Cursor", HealthState::healthy)};
  f.engine.planSwitch = [&](const std::string& name, const PanelEngine::IDs&, bool on) {
    return SwitchPlanner::plan(name, {entry}, on, (home.path() / ".claude/settings.json").string(), {},
                               home.paths().parkedDir(), SwitchPlanner::readText);
  };
  auto& state = f.make();
  for (auto _ : bench) {
    state.askSwitch("github", std::nullopt, false);
    state.setSwitchShowsChange(true); // every line of the change shows
    const auto sheet = SwitchSheet::view(state, *state.pendingSwitch(), home.path().string());
    if (sheet.changes.size() != 1 || sheet.changes[0].diff.empty()) {
      bench.SkipWithError(
          ("the plan has no change of the file: " + (sheet.notes.empty() ? std::string() : sheet.notes[0]))
              .c_str());
      break;
    }
    benchmark::DoNotOptimize(sheet);
  }
}
// A file of settings and histories with 40 servers; and one of 12,000 servers and nothing else.
BENCHMARK(BM_SheetOfAChangeInA5MBConfig)->Args({40, 2000})->Args({12'000, 0})->Unit(benchmark::kMillisecond);

} // namespace
