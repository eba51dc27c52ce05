#include "exchange/EngineStatus.h"

#include "engine/HealthMonitor.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"

#include <memory>

namespace torvik::EngineStatus {

TorvikStatus snapshot(HealthMonitor& monitor, const Sources& sources, Date now) {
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

} // namespace torvik::EngineStatus
