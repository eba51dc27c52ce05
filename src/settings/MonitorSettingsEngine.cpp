/*
 * Adapts the health engine to the interface the settings panes use. Reads and visibility changes
 * are forwarded without a copy of the state being kept here. In the other direction, the engine's
 * per-field signal is filtered by concernsSettings() and passed on as a signal without a field, so
 * listeners read again whatever they show.
 */
#include "settings/MonitorSettingsEngine.h"

#include "engine/HealthMonitor.h"
#include "model/NormalizedName.h"

namespace torvik {

namespace {

// The engine's fields the settings panes show; timers, tasks and learned facts leave them as
// they are.
bool concernsSettings(MonitorField field) {
  switch (field) {
  case MonitorField::servers:
  case MonitorField::hasCompletedFirstPass:
  case MonitorField::statusFileError:
  case MonitorField::hiddenNames:
  case MonitorField::pinnedNames:
  case MonitorField::differsAcknowledged:
  case MonitorField::sessionDrops:
  case MonitorField::installedEmptyAgents:
    return true;
  // A field that is not listed above stays silent, so one that a pane starts to show has to be
  // added there.
  default:
    return false;
  }
}

} // namespace

std::set<std::string> SettingsEngine::knownServerNames() {
  std::set<std::string> names;
  // Groups whose names normalize alike share one entry, so the set can be smaller than the list of
  // groups.
  for (const ServerGroup& group : groups()) {
    names.insert(normalizedName(group.name));
  }
  return names;
}

MonitorSettingsEngine::MonitorSettingsEngine(HealthMonitor& monitor) : m_monitor(monitor) {
  m_connection = m_monitor.changed().connect([this](MonitorField field) {
    if (concernsSettings(field)) {
      m_changed.emit();
    }
  });
}

MonitorSettingsEngine::~MonitorSettingsEngine() {
  // The connected callback captures this, and the engine outlives this object, so the connection
  // must end here.
  m_monitor.changed().disconnect(m_connection);
}

const std::vector<ServerGroup>& MonitorSettingsEngine::groups() {
  return m_monitor.groups();
}
const std::set<std::string>& MonitorSettingsEngine::pinnedNames() const {
  return m_monitor.pinnedNames();
}
const std::set<std::string>& MonitorSettingsEngine::hiddenNames() const {
  return m_monitor.hiddenNames();
}
bool MonitorSettingsEngine::hasCompletedFirstPass() const {
  return m_monitor.hasCompletedFirstPass();
}
std::vector<std::string> MonitorSettingsEngine::serverlessAgents() const {
  return m_monitor.serverlessAgents();
}
std::optional<std::string> MonitorSettingsEngine::statusFileError() const {
  return m_monitor.statusFileError();
}

void MonitorSettingsEngine::setVisibility(ServerVisibility visibility, const std::string& name) {
  ServerVisibilities::set(m_monitor, visibility, name);
}

void MonitorSettingsEngine::probeIntervalChanged() {
  m_monitor.restartTimer();
  m_monitor.statusDidChange();
}

} // namespace torvik
