// What the user reads of the engine: one group per server name with the tray icon's state, the
// agents that declare no server, and the differences between agents marked as intended.

#include "engine/Differs.h"
#include "engine/HealthMonitor.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"

namespace torvik {

const std::vector<ServerGroup>& HealthMonitor::groups() const {
  return m_groupsCache.groups(m_servers, m_differsAcknowledged, m_sessionDrops);
}

const ServerGroup* HealthMonitor::groupNamed(std::string_view name) const {
  return m_groupsCache.find(normalizedName(name), m_servers, m_differsAcknowledged, m_sessionDrops);
}

AggregateState HealthMonitor::aggregate() const {
  return ServerGrouping::aggregate(groups(), m_hiddenNames);
}

std::vector<std::string> HealthMonitor::serverlessAgents() const {
  return ServerGrouping::serverlessAgents(groups(), m_installedEmptyAgents);
}

std::vector<std::string> HealthMonitor::serverlessAgentsOnPanel() const {
  return ServerGrouping::serverlessAgentsOnPanel(groups(), m_installedEmptyAgents);
}

void HealthMonitor::setDifferentOnPurpose(bool intended, std::string_view name) {
  if (!Differs::setDifferentOnPurpose(m_differsAcknowledged, m_servers, intended, name,
                                      m_grouping.resolver)) {
    return; // nothing to record, already recorded, or nothing to clear: nobody is told
  }
  AppPreferences::saveDiffersAcknowledged(m_differsAcknowledged, *m_defaults);
  m_groupsCache.invalidate();
  notify(MonitorField::differsAcknowledged);
  statusDidChange();
}

} // namespace torvik
