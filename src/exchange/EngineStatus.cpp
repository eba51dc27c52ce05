#include "exchange/EngineStatus.h"

#include "engine/HealthMonitor.h"
#include "engine/ServerGrouping.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"

#include <memory>

namespace torvik::EngineStatus {

Sources sourcesOf(HealthMonitor& monitor, const UserDefaults* defaults, int32_t pid, std::string appVersion) {
  Sources sources;
  sources.groups = [&monitor] { return monitor.groups(); };
  if (monitor.switchesEnabled()) {
    sources.hiddenToolsByConfig = [&monitor] { return monitor.hiddenToolsByConfig(); };
  }
  sources.hiddenToolsInUse = [&monitor] { return static_cast<int64_t>(monitor.hiddenToolsInUse()); };
  sources.defaults = defaults;
  sources.pid = pid;
  sources.appVersion = std::move(appVersion);
  sources.last = std::make_shared<LastDocument>();
  return sources;
}

namespace {

TorvikStatus built(HealthMonitor& monitor, const Sources& sources, Date now) {
  StatusSnapshot::Inputs inputs;
  inputs.groups = sources.groups ? sources.groups() : std::vector<ServerGroup>();
  inputs.servers = monitor.servers();
  inputs.isHidden = [&monitor](const std::string& name) {
    return monitor.hiddenNames().count(normalizedName(name)) > 0;
  };
  inputs.isPinned = [&monitor](const std::string& name) {
    return monitor.pinnedNames().count(normalizedName(name)) > 0;
  };
  inputs.checking = monitor.isRefreshing();
  inputs.firstCheckDone = monitor.hasCompletedFirstPass();
  inputs.now = now;
  if (sources.defaults != nullptr) {
    inputs.interval = AppPreferences::loadProbeInterval(*sources.defaults);
    inputs.usageWindow = AppPreferences::loadUsageWindow(*sources.defaults);
  }

  if (sources.hiddenToolsByConfig) {
    // One read of the engine's map serves every group.
    auto hidden = std::make_shared<StatusSnapshot::HiddenByConfig>(sources.hiddenToolsByConfig());
    inputs.hiddenTools = [hidden](const ServerGroup& group) {
      StatusSnapshot::HiddenByConfig mine;
      for (const GroupSource& source : group.sources) {
        if (const auto found = hidden->find(source.configID); found != hidden->end()) {
          mine.insert(*found);
        }
      }
      return mine;
    };
  }

  const MonitorOperations& operations = monitor.operations();
  if (operations.toolUsage) {
    inputs.toolUsage = [usage = operations.toolUsage, window = inputs.usageWindow](const ServerGroup& group) {
      return usage(group.name, window);
    };
  } else {
    inputs.usageWindow = UsageWindow::off;
  }
  if (operations.askRecords) {
    inputs.asks = operations.askRecords();
  }
  inputs.pid = sources.pid;
  inputs.appVersion = sources.appVersion;
  return StatusSnapshot::build(inputs);
}

// The document at `now`: the last one built when nothing was published since and it stands for
// the same second (its time is written to the second), else a new one, kept as the last.
const TorvikStatus& document(HealthMonitor& monitor, const Sources& sources, Date now) {
  LastDocument& last = *sources.last;
  const Date second = std::chrono::floor<std::chrono::seconds>(now);
  if (!last.status || last.publications != monitor.publications() || last.generated != second) {
    last.status = built(monitor, sources, now);
    last.publications = monitor.publications();
    last.generated = second;
  }
  return *last.status;
}

} // namespace

TorvikStatus snapshot(HealthMonitor& monitor, const Sources& sources, Date now) {
  return sources.last ? document(monitor, sources, now) : built(monitor, sources, now);
}

TorvikWidgetSnapshot widgetSnapshot(HealthMonitor& monitor, const Sources& sources, Date now) {
  constexpr std::size_t kProblemLimit = 4;
  constexpr std::size_t kAgentLimit = 5;
  const std::optional<int64_t> toolsOff =
      sources.hiddenToolsInUse ? std::optional<int64_t>(sources.hiddenToolsInUse()) : std::nullopt;
  const std::optional<TorvikStatus> own =
      sources.last ? std::nullopt : std::optional<TorvikStatus>(built(monitor, sources, now));
  return TorvikWidgetSnapshot::build(
      own ? *own : document(monitor, sources, now), kProblemLimit, kAgentLimit, toolsOff,
      [](const std::string& agent) { return ServerGrouping::widgetLogo(agent); });
}

} // namespace torvik::EngineStatus
