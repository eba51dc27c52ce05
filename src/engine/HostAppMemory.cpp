/*
 * Holds the host-app findings between checks. A check takes copies of the ports through
 * probeWithHostApp(), and its lookup comes back through record(), which updates the port sets and
 * the per-spec entry that recordedApp() and closedHostApp() read.
 */
#include "engine/HostAppMemory.h"

#include "model/AppPreferences.h"

namespace torvik {

HostAppMemory::HostAppMemory(UserDefaults& defaults)
    : m_defaults(defaults), m_learned(AppPreferences::loadHostAppPorts(defaults)) {}

HostAppProbe HostAppMemory::probeWithHostApp(HostAppOperations operations, HostAppProbe::Probe probe) const {
  return HostAppProbe(std::move(operations), std::move(probe), m_learned, m_lookedUp);
}

bool HostAppMemory::record(const HostLookup& lookup, const ServerConfig& config) {
  m_lookedUp.insert(lookup.lookedUp.begin(), lookup.lookedUp.end());
  // Merging into a copy lets the result be compared with the old map, so learning the same path
  // for a port again writes nothing to the store.
  LearnedPorts merged = m_learned;
  for (const auto& [port, path] : lookup.learned) {
    merged[port] = path;
  }
  // Runs after the learned ports are merged, so a port in both lists ends up removed.
  for (const auto port : lookup.forgotten) {
    merged.erase(port);
  }
  const bool changed = merged != m_learned;
  if (changed) {
    m_learned = std::move(merged);
    AppPreferences::saveHostAppPorts(m_learned, m_defaults);
  }
  const ProbeSpec spec = ProbeSpec::of(config);
  if (lookup.app) {
    m_bySpec.insert_or_assign(spec, Recorded{*lookup.app, lookup.appRunning == false});
  } else {
    // A lookup without an app also clears an earlier closed mark for this spec.
    m_bySpec.erase(spec);
  }
  return changed;
}

std::optional<HostApp> HostAppMemory::recordedApp(const ServerConfig& config) const {
  const auto found = m_bySpec.find(ProbeSpec::of(config));
  return found == m_bySpec.end() ? std::nullopt : std::optional(found->second.app);
}

std::optional<HostApp> HostAppMemory::closedHostApp(const ServerConfig& config) const {
  const auto found = m_bySpec.find(ProbeSpec::of(config));
  if (found == m_bySpec.end() || !found->second.closed) {
    return std::nullopt;
  }
  return found->second.app;
}

} // namespace torvik
