#pragma once

#include "GroupingTestKit.h"
#include "engine/HealthMonitor.h"
#include "platform/MemoryDefaults.h"
#include "support/FakeLoop.h"
#include "support/ManualExecutor.h"
#include "support/TempHome.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvik::test {

/// A server entry as an agent's registered file declares it.
inline ServerConfig entry(const std::string& name,
                          const std::string& command = "",
                          const std::string& label = "Code",
                          const std::string& path = "/agents/code.json") {
  ServerConfig config;
  config.id = "reg:" + label + ":" + name;
  config.name = name;
  config.source = {label, path};
  config.command = command.empty() ? "run-" + name : command;
  return config;
}

/// A server entry found by the home-folder scan in `path`.
inline ServerConfig
scanned(const std::string& name, const std::string& path, const std::string& command = "") {
  ServerConfig config = entry(name, command, "Project", path);
  config.id = "scan:" + path + ":" + name;
  return config;
}

/// The remote server "remote" at one URL, declared in the `label` agent's file; `inferred` when no
/// type named its transport there.
inline ServerConfig remoteEntry(const std::string& label, bool inferred) {
  ServerConfig config = entry("remote", "", label, "/" + label + ".json");
  config.command.reset();
  config.transport = TransportKind::http;
  config.url = "http://127.0.0.1:7000/sse";
  config.transportInferred = inferred;
  return config;
}

inline ProbeResult healthy(std::vector<std::string> tools = {"t"}) {
  ProbeResult result;
  result.state = HealthState::healthy;
  result.tools.emplace();
  for (auto& tool : tools) {
    result.tools->push_back({tool, ""});
  }
  return result;
}

inline ProbeResult failed(std::string reason, bool transient = false, bool needsAttention = false) {
  ProbeResult result;
  result.state = HealthState::broken;
  result.failureReason = std::move(reason);
  result.transientFailure = transient;
  result.needsAttention = needsAttention;
  return result;
}

/// A status or widget writer that only records what it is asked, in order.
class RecordingWriter final : public SnapshotWriter {
public:
  void scheduleWrite() override {
    ++scheduled;
    asked.push_back("schedule");
  }
  void writeWaitingNow() override {
    asked.push_back("now");
    if (whenAskedNow) {
      whenAskedNow();
    }
  }
  void setOnWrite(std::function<void(std::optional<std::string>)> hook) override {
    onWrite = std::move(hook);
  }
  int scheduled = 0;
  std::vector<std::string> asked;
  std::function<void()> whenAskedNow;
  std::function<void(std::optional<std::string>)> onWrite;
};

/// The engine over a virtual loop, a manual executor and fake discovery and probes. Nothing runs
/// until the test says so: `settle()` runs every background job and loop task until all is quiet.
class EngineKit {
public:
  struct ProbeCall {
    std::string name;
    bool fetchTools;
    std::stop_token stop;
  };

  EngineKit() : defaults(std::make_shared<MemoryDefaults>()) {}

  /// The operations over this kit's fakes.
  MonitorOperations operations() {
    MonitorOperations ops;
    ops.discover = [this](std::stop_token) {
      ++discoveries;
      log.push_back("discover");
      return discovered;
    };
    ops.probe = [this](const ServerConfig& config, bool fetchTools, std::stop_token stop) {
      probes.push_back({config.name, fetchTools, stop});
      log.push_back("probe " + config.name);
      const auto found = results.find(config.name);
      return found == results.end() ? healthy() : found->second;
    };
    ops.prepareEnvironment = [this](std::stop_token) { ++environmentPrepared; };
    ops.readSessionDrops = [this](std::stop_token) {
      ++sessionDropReads;
      return drops;
    };
    ops.onCycleFinished = [this] { ++cyclesFinished; };
    ops.modified = [this](const std::string& path) -> std::optional<Date> {
      const auto found = modifiedAt.find(path);
      return found == modifiedAt.end() ? std::nullopt : std::optional<Date>(found->second);
    };
    return ops;
  }

  HealthMonitor& make(std::optional<bool> isUpdate = false) { return make(operations(), isUpdate); }

  HealthMonitor& make(MonitorOperations ops, std::optional<bool> isUpdate = false) {
    engine.reset();
    HealthMonitor::Services services{loop,       executor,
                                     defaults,   Paths(home.path(), xdgConfigHome),
                                     grouping(), [this] { return wallNow(); }};
    // The continuous clock runs with the loop's, plus whatever time the test spent suspended.
    services.continuousNow = [this] { return loop.now().time_since_epoch() + suspended; };
    services.wakeAlarm = wakeAlarm;
    services.knownSetExecutor = &knownSetExecutor;
    engine = std::make_unique<HealthMonitor>(std::move(services), std::move(ops), isUpdate);
    return *engine;
  }

  /// What the grouping compares setups with: a made-up home, no tool filter.
  GroupingServices grouping() const { return GroupingServices{resolverKit.resolver, {}}; }

  /// Runs background jobs and loop tasks until nothing is left to run.
  void settle() {
    for (;;) {
      loop.runPending();
      if (executor.runAll() + knownSetExecutor.runAll() == 0) {
        return;
      }
    }
  }

  /// Moves virtual time forward and lets everything that became due run to its end.
  void advance(std::chrono::seconds by) {
    loop.advance(by);
    settle();
  }

  /// Starts the engine and runs its first check to the end.
  void startAndSettle() {
    engine->start();
    settle();
  }

  /// The computer sleeps for `duration`: the continuous clock moves on, the loop's does not.
  void suspend(std::chrono::seconds duration) { suspended += duration; }

  Date wallNow() const {
    return kStart + std::chrono::duration_cast<Date::duration>(loop.now() - m_loopStart);
  }

  const ServerSnapshot* snapshot(const std::string& name) const {
    for (const auto& s : engine->servers()) {
      if (s.config.name == name) {
        return &s;
      }
    }
    return nullptr;
  }

  std::vector<std::string> probedNames() const {
    std::vector<std::string> names;
    for (const auto& call : probes) {
      names.push_back(call.name);
    }
    return names;
  }

  static inline const Date kStart = Date{} + std::chrono::hours(24 * 365 * 56);

  ResolverKit resolverKit;
  FakeLoop loop;
  ManualExecutor executor;
  /// Where the computer's known values are built, apart, so that the checks' jobs count alone.
  ManualExecutor knownSetExecutor;
  TempHome home;
  /// XDG_CONFIG_HOME as the engine's paths are given it; unset when empty.
  std::string xdgConfigHome;
  std::shared_ptr<MemoryDefaults> defaults;
  /// Time the computer spent suspended (see suspend()).
  std::chrono::milliseconds suspended{0};
  /// Handed to the engine the kit makes; none: the engine rechecks on the loop alone.
  WakeAlarm* wakeAlarm = nullptr;
  std::vector<ServerConfig> discovered;
  std::map<std::string, ProbeResult> results;
  std::map<std::string, Date> modifiedAt;
  SessionDropsByName drops;
  std::vector<ProbeCall> probes;
  std::vector<std::string> log; ///< discoveries and probes in the order they ran
  int discoveries = 0;
  int environmentPrepared = 0;
  int sessionDropReads = 0;
  int cyclesFinished = 0;

private:
  Loop::Clock::time_point m_loopStart = loop.now();

public:
  std::unique_ptr<HealthMonitor> engine; // last: goes before everything it uses
};

} // namespace torvik::test
