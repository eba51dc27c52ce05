// The engine's side of desktop apps: the probe of a check wrapped so that a server whose app is
// closed is not started, what each lookup learned, and the launch watch that checks the servers
// waiting for an app again once it runs.

#include "engine/HealthMonitor.h"

namespace torvik {

CheckProbe HealthMonitor::checkProbe() const {
  ProbeOperation probe =
      m_ops.probe ? m_ops.probe : [](const ServerConfig&, bool, std::stop_token) { return ProbeResult{}; };
  if (m_ops.hostApps.isComplete()) {
    return m_hostApps.probeWithHostApp(m_ops.hostApps, std::move(probe));
  }
  return [probe = std::move(probe)](const ServerConfig& config, bool fetchTools, std::stop_token stop) {
    return ProbeWithHost{probe(config, fetchTools, std::move(stop)), HostLookup{}};
  };
}

void HealthMonitor::record(const HostLookup& lookup, const ServerConfig& config) {
  if (m_hostApps.record(lookup, config)) {
    notify(MonitorField::learnedHostPorts);
  }
}

std::optional<HostApp> HealthMonitor::closedHostApp(const ServerConfig& config) const {
  return m_hostApps.closedHostApp(config);
}

void HealthMonitor::hostAppLaunched(const std::string& bundlePath,
                                    const std::optional<std::string>& bundleID) {
  std::vector<std::string> names = HostApps::groupsWaitingFor(groups(), m_servers, bundlePath, bundleID);
  if (names.empty() || m_stopped) {
    return;
  }
  // A freshly launched app needs a moment before its servers answer.
  m_loop.after(kRecheckAfterLaunch,
               guarded([this, names = std::move(names)]() mutable { refreshInTurn(std::move(names), 0); }));
}

void HealthMonitor::refreshInTurn(std::vector<std::string> names, std::size_t next) {
  if (next >= names.size()) {
    return;
  }
  const std::string name = names[next];
  refresh(name,
          [this, names = std::move(names), next]() mutable { refreshInTurn(std::move(names), next + 1); });
}

void HealthMonitor::groupsChanged() {
  m_groupsCache.invalidate();
  followLaunchWatch();
}

void HealthMonitor::followLaunchWatch() {
  // Many writes come in a burst (a cycle's results): the watch is updated once after them.
  if (m_launchWatchUpdatePosted || m_stopped || !m_ops.hostApps.isComplete()) {
    return;
  }
  m_launchWatchUpdatePosted = true;
  m_loop.post(guarded([this] {
    m_launchWatchUpdatePosted = false;
    updateLaunchWatch();
  }));
}

void HealthMonitor::updateLaunchWatch() {
  if (m_stopped) {
    return;
  }
  if (!m_launchWatch) {
    m_launchWatch = std::make_unique<HostAppWatch>(
        m_loop, m_executor, m_ops.hostApps.appIsRunning,
        [this](const std::string& bundlePath, const std::optional<std::string>& bundleID) {
          hostAppLaunched(bundlePath, bundleID);
        });
  }
  m_launchWatch->watch(HostApps::awaitedApps(groups(), m_servers));
}

std::vector<HostApp> HealthMonitor::awaitedApps() const {
  return m_launchWatch ? m_launchWatch->watched() : std::vector<HostApp>();
}

} // namespace torvik
