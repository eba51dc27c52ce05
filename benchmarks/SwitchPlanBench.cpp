// Planning a switch of one server in a config of 2,000 servers (Hermes YAML, Codex TOML, Cline
// JSON, about half a megabyte each), and hiding one of its tools: the whole plan, with its edit,
// its strict check and its undo check, and the undo check alone (the opposite step run on the
// planned text and held against the text before), so that the share the undo check adds shows; and
// the tool edit alone, with its strict check, which the undo check runs once more in the opposite
// direction. And turning one more server off in a Cursor file of a few hundred lines that has four
// parked already, which puts the five back in every order to check that each order gives the file
// back.
#include "switches/ParkOutside.h"
#include "switches/ParkOutsideSteps.h"
#include "switches/SwitchPlanner.h"
#include "switches/SwitchUndo.h"
#include "switches/ToolPlanner.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

using namespace torvik;

constexpr int kServers = 2000;
const std::string kServer = "s1000";

std::string hermes() {
  std::string text = "# servers\nmcp_servers:\n";
  for (int i = 0; i < kServers; ++i) {
    const std::string n = std::to_string(i);
    text += "  s" + n + ":\n    command: npx  # pinned\n    args: [\"-y\", \"@scope/server-" + n +
            "\"]\n    env:\n      TOKEN: \"t" + n + "\"\n";
  }
  return text;
}

std::string codex() {
  std::string text = "model = \"o3\"\n";
  for (int i = 0; i < kServers; ++i) {
    const std::string n = std::to_string(i);
    text += "\n[mcp_servers.s" + n + "]\ncommand = \"npx\"  # pinned\nargs = [\"-y\", \"@scope/server-" + n +
            "\"]\nenv = { TOKEN = \"t" + n + "\" }\n";
  }
  return text;
}

std::string cline() {
  std::string text = "{\n  \"mcpServers\": {\n";
  for (int i = 0; i < kServers; ++i) {
    const std::string n = std::to_string(i);
    text += "    \"s" + n + "\": {\n      \"command\": \"npx\",\n      \"args\": [\"-y\", \"@scope/server-" +
            n + "\"],\n      \"env\": {\"TOKEN\": \"t" + n + "\"}\n    }" + (i + 1 < kServers ? ",\n" : "\n");
  }
  return text + "  }\n}\n";
}

struct Format {
  const char* agent;
  SwitchMechanism mechanism;
  std::string text;
};

const Format& format(int index) {
  static const Format formats[] = {{"Hermes", SwitchMechanism::yaml("mcp_servers"), hermes()},
                                   {"Codex", SwitchMechanism::toml(), codex()},
                                   {"Cline", SwitchMechanism::jsonDisabled(), cline()}};
  return formats[index];
}

ServerConfig entry(const std::string& agent) {
  ServerConfig config;
  config.id = "reg:" + agent + ":" + kServer;
  config.name = kServer;
  config.source.label = agent;
  config.source.path = "/config";
  return config;
}

SwitchPlanner::FileReader reading(const std::string& text) {
  return [&text](const std::string&) { return std::optional(text); };
}

SwitchPlan serverPlan(const Format& f) {
  return SwitchPlanner::plan(kServer, {entry(f.agent)}, false, "/settings.json", {}, "/parked",
                             reading(f.text));
}

void BM_PlanServerOff(benchmark::State& state) {
  const Format& f = format(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(serverPlan(f));
  }
  state.SetLabel(std::string(f.agent) + ", " + std::to_string(f.text.size() / 1024) + " KiB");
}
BENCHMARK(BM_PlanServerOff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_UndoCheckServerOff(benchmark::State& state) {
  const Format& f = format(static_cast<int>(state.range(0)));
  const SwitchPlan plan = serverPlan(f);
  if (plan.changes.size() != 1) {
    state.SkipWithError("the plan was refused");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        SwitchUndo::serverStep(f.text, plan.changes[0].after, f.mechanism, kServer, false));
  }
  state.SetLabel(f.agent);
}
BENCHMARK(BM_UndoCheckServerOff)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

const std::vector<std::string> kTools = {"search", "fetch", "write"};

void BM_PlanToolHidden(benchmark::State& state) {
  const Format& f = format(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ToolPlanner::plan(kServer, {entry(f.agent)}, {"search"}, {}, kTools, {},
                                               "/settings.json", reading(f.text)));
  }
  state.SetLabel(f.agent);
}
BENCHMARK(BM_PlanToolHidden)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

ToolMechanism toolMechanism(const Format& f) {
  return f.mechanism.kind() == SwitchMechanism::Kind::yaml ? ToolMechanism::hermes : ToolMechanism::codex;
}

void BM_EditToolHidden(benchmark::State& state) {
  const Format& f = format(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ToolSwitch::edited(f.text, toolMechanism(f), kServer, {"search"}, {}, kTools));
  }
  state.SetLabel(f.agent);
}
BENCHMARK(BM_EditToolHidden)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_UndoCheckToolHidden(benchmark::State& state) {
  const Format& f = format(static_cast<int>(state.range(0)));
  const SwitchPlan plan = ToolPlanner::plan(kServer, {entry(f.agent)}, {"search"}, {}, kTools, {},
                                            "/settings.json", reading(f.text));
  if (plan.changes.size() != 1) {
    state.SkipWithError("the plan was refused");
    return;
  }
  const ToolMechanism mechanism =
      f.mechanism.kind() == SwitchMechanism::Kind::yaml ? ToolMechanism::hermes : ToolMechanism::codex;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        SwitchUndo::toolStep(f.text, plan.changes[0].after, mechanism, kServer, {"search"}, {}, kTools));
  }
  state.SetLabel(f.agent);
}
BENCHMARK(BM_UndoCheckToolHidden)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

/// A Cursor file of 60 servers over some 360 lines, with comments above them and blanks before
/// their commas, and the file after four of them went off, with the store that keeps them.
struct ParkedFile {
  std::string text;
  ParkOutside::PlannedStore store{"/parked/cursor.json", {}};
};

const ParkedFile& parkedFile() {
  static const ParkedFile parked = [] {
    ParkedFile file;
    file.text = "{\n  \"mcpServers\": {\n";
    for (int i = 0; i < 60; ++i) {
      const std::string n = std::to_string(i);
      file.text += "    // server " + n + ", token in env\n    \"s" + n +
                   "\": {\n      \"command\": \"npx\",\n      \"args\": [\"-y\", \"@scope/server-" + n +
                   "\"],\n      \"env\": {\"TOKEN\": \"t" + n + "\"}\n    }" + (i + 1 < 60 ? " ,\n" : "\n");
    }
    file.text += "  }\n}\n";
    for (const char* name : {"s10", "s11", "s30", "s59"}) {
      auto off = ParkOutside::planOff(file.text, "Cursor", "/c.json", "mcpServers", name, file.store);
      if (!off) {
        std::abort();
      }
      file.text = std::move(off->text);
    }
    return file;
  }();
  return parked;
}

void BM_PlanParkedServerOffWithFourParked(benchmark::State& state) {
  const ParkedFile& file = parkedFile();
  for (auto _ : state) {
    ParkOutside::PlannedStore store = file.store;
    const auto off = ParkOutside::planOff(file.text, "Cursor", "/c.json", "mcpServers", "s12", store);
    if (!off) {
      state.SkipWithError("the plan was refused");
      return;
    }
    benchmark::DoNotOptimize(off);
  }
  state.SetLabel(std::to_string(std::count(file.text.begin(), file.text.end(), '\n')) + " lines");
}
BENCHMARK(BM_PlanParkedServerOffWithFourParked)->Unit(benchmark::kMillisecond);

/// The share of that plan that puts the five back in every order.
void BM_EveryOrderOfFiveParked(benchmark::State& state) {
  const ParkedFile& file = parkedFile();
  ParkOutside::PlannedStore store = file.store;
  const auto off = ParkOutside::planOff(file.text, "Cursor", "/c.json", "mcpServers", "s12", store);
  if (!off) {
    state.SkipWithError("the plan was refused");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParkOutside::detail::everyOrderAgrees(off->text, "mcpServers", store.entries()));
  }
}
BENCHMARK(BM_EveryOrderOfFiveParked)->Unit(benchmark::kMillisecond);

} // namespace
