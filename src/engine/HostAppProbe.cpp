/*
 * Wraps one probe with the question of which desktop app the server depends on. If the config
 * launches an app that is not running, the call ends early with a broken result; otherwise the
 * probe runs first and its outcome feeds the host-app lookup. The call operator changes no member,
 * working from the ports copied in at construction.
 */
#include "engine/HostAppProbe.h"

#include "engine/HostApps.h"

namespace torvik {

HostAppOperations HostAppOperations::of(const HostApps& apps) {
  // The aliasing constructor pairs an empty owner with the address, so the lambdas below hold a
  // usable pointer whose release deletes nothing.
  return of(std::shared_ptr<const HostApps>(std::shared_ptr<const HostApps>(), &apps)); // owns nothing
}

HostAppOperations HostAppOperations::of(std::shared_ptr<const HostApps> apps) {
  // The lambdas are matched to the struct's fields by position, so a change of field order there
  // has to be made here too.
  return HostAppOperations{
      [apps](const ServerConfig& config, const LearnedPorts& learned) { return apps->app(config, learned); },
      [apps](const ServerConfig& config) { return apps->launchedApp(config); },
      [apps](const HostApp& app) { return apps->isRunning(app); },
      [apps](int64_t port) { return apps->listeningApp(port); },
      [apps](int64_t port) { return apps->portIsTaken(port); },
      [apps](const ServerConfig& config) { return apps->localPorts(config); },
  };
}

HostAppProbe::HostAppProbe(HostAppOperations operations,
                           Probe probe,
                           LearnedPorts learned,
                           std::set<int64_t> lookedUp)
    : m_operations(std::move(operations)), m_probe(std::move(probe)), m_learned(std::move(learned)),
      m_lookedUp(std::move(lookedUp)) {}

ProbeResult HostAppProbe::closedAppResult(const HostApp& app) {
  ProbeResult result;
  result.state = HealthState::broken;
  result.failureReason = "Needs " + app.name + " open";
  result.appWasClosed = true;
  return result;
}

ProbeWithHost
HostAppProbe::operator()(const ServerConfig& config, bool fetchTools, std::stop_token stop) const {
  if (const auto launched = m_operations.launchedAppOf(config)) {
    // The process table can be read from any thread here, so the question needs no hop to the
    // main thread.
    if (!m_operations.appIsRunning(*launched)) {
      // This lookup names just the app and its closed state; once recorded, it makes
      // closedHostApp() return the app for this launch spec.
      HostLookup lookup;
      lookup.app = launched;
      lookup.appRunning = false;
      return {closedAppResult(*launched), std::move(lookup)};
    }
  }
  ProbeResult result = m_probe(config, fetchTools, stop);
  const bool healthy = result.state == HealthState::healthy;
  HostLookup lookup =
      HostApps::lookUp(config, healthy, m_learned, m_lookedUp, m_operations.localPorts(config),
                       m_operations.hostAppOf, m_operations.listeningApp, m_operations.portIsTaken);
  // The running check is made only for an app that was found beside a failed probe; healthy and
  // self-managed results skip it.
  if (lookup.app && !healthy && result.state != HealthState::selfManaged) {
    lookup.appRunning = m_operations.appIsRunning(*lookup.app);
  }
  return {std::move(result), std::move(lookup)};
}

} // namespace torvik
