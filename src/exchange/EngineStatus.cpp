/*
 * Turns the engine's current state into the status document and into the smaller summary for
 * widgets. `sourcesOf` bundles the callbacks and values that both need, `built` gathers them with
 * the monitor's own data into the inputs of the document, and `widgetsOf` condenses a finished
 * document. `snapshot` and `widgetSnapshot` share one `LastDocument`: each stores the summary it
 * made, and `widgetSnapshot` reuses it while the publication count and the second are unchanged.
 */
#include "exchange/EngineStatus.h"

#include "engine/HealthMonitor.h"
#include "engine/ServerGrouping.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"

#include <memory>

namespace torvik::EngineStatus {

Sources sourcesOf(HealthMonitor& monitor, const UserDefaults* defaults, int32_t pid, std::string appVersion) {
  Sources sources;
  // The callbacks hold the monitor by reference, so it must outlive the returned sources.
  sources.groups = [&monitor]() -> const std::vector<ServerGroup>& { return monitor.groups(); };
  // Decided once, here: without this callback `built` sets no hidden tools per group, even if the
  // switches are enabled later.
  if (monitor.switchesEnabled()) {
    sources.hiddenToolsByConfig = [&monitor] { return monitor.hiddenToolsByConfig(); };
  }
  sources.hiddenToolsInUse = [&monitor] { return static_cast<int64_t>(monitor.hiddenToolsInUse()); };
  sources.defaults = defaults;
  sources.pid = pid;
  sources.appVersion = std::move(appVersion);
  // Held by shared pointer, so the summary can be replaced through the const `Sources` that the
  // functions below receive.
  sources.last = std::make_shared<LastDocument>();
  return sources;
}

namespace {

TorvikStatus built(HealthMonitor& monitor, const Sources& sources, Date now) {
  StatusSnapshot::Inputs inputs;
  if (sources.groups) {
    inputs.groups = sources.groups();
  }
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
    // The callback shares ownership of the map, which therefore stays valid after this block ends.
    // Each group gets only the entries whose config is among its sources; a config with nothing
    // hidden is left out.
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
    // The window is copied at this point, so the preferences must be loaded into `inputs` before
    // it.
    inputs.toolUsage = [usage = operations.toolUsage, window = inputs.usageWindow](const ServerGroup& group) {
      return usage(group.name, window);
    };
  } else {
    // With no usage to report, the window is off whatever the preferences say.
    inputs.usageWindow = UsageWindow::off;
  }
  if (operations.askRecords) {
    inputs.asks = operations.askRecords();
  }
  inputs.known = monitor.knownSet();
  inputs.pid = sources.pid;
  inputs.appVersion = sources.appVersion;
  return StatusSnapshot::build(inputs);
}

TorvikWidgetSnapshot widgetsOf(const TorvikStatus& status, const Sources& sources) {
  constexpr std::size_t kProblemLimit = 4;
  constexpr std::size_t kAgentLimit = 5;
  // A missing count means there is no source to ask, which differs from a count of 0.
  const std::optional<int64_t> toolsOff =
      sources.hiddenToolsInUse ? std::optional<int64_t>(sources.hiddenToolsInUse()) : std::nullopt;
  return TorvikWidgetSnapshot::build(
      status, kProblemLimit, kAgentLimit, toolsOff,
      [](const std::string& agent) { return ServerGrouping::widgetLogo(agent); });
}

// Keeps the widgets' summary of the document of `now` for a widget snapshot of the same moment.
void remember(TorvikWidgetSnapshot widgets, HealthMonitor& monitor, const Sources& sources, Date now) {
  if (sources.last) {
    LastDocument& last = *sources.last;
    last.widgets = std::move(widgets);
    last.publications = monitor.publications();
    // Rounded down to the second, to match the comparison in `widgetSnapshot`: a document made at
    // 10.2 s serves a request at 10.9 s, but not one at 11.0 s.
    last.generated = std::chrono::floor<std::chrono::seconds>(now);
  }
}

} // namespace

TorvikStatus snapshot(HealthMonitor& monitor, const Sources& sources, Date now) {
  TorvikStatus status = built(monitor, sources, now);
  // Without a place to keep it, the summary would be thrown away, so it is not built.
  if (sources.last) {
    remember(widgetsOf(status, sources), monitor, sources, now);
  }
  return status;
}

TorvikWidgetSnapshot widgetSnapshot(HealthMonitor& monitor, const Sources& sources, Date now) {
  // The same document stands for the same engine state within one second (its time is written to
  // the second).
  if (const LastDocument* last = sources.last.get();
      last && last->widgets && last->publications == monitor.publications() &&
      last->generated == std::chrono::floor<std::chrono::seconds>(now)) {
    return *last->widgets;
  }
  TorvikWidgetSnapshot widgets = widgetsOf(built(monitor, sources, now), sources);
  // Passed as a copy, because the same summary is returned next.
  remember(widgets, monitor, sources, now);
  return widgets;
}

} // namespace torvik::EngineStatus
