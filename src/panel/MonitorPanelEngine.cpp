/*
 * Connects the panel to the health monitor by handing each request on and returning the monitor's
 * answer. No results are cached here, so a read after a change signal gets what the monitor holds
 * at that moment. In the other direction, the monitor's field changes are filtered and passed on
 * as one plain signal that does not say what changed. The little work done here is joining a
 * completion callback to the refresh task, assembling one group's status entry and building a
 * settings path.
 */
#include "panel/MonitorPanelEngine.h"

#include "engine/HealthMonitor.h"
#include "exchange/StatusSnapshot.h"

#include <utility>

namespace torvik {

namespace {

/// The engine's fields that change what the panel shows; the others (timers, the running task,
/// the status file's outcome, what was learned about desktop apps) leave it as it is.
bool concernsPanel(MonitorField field) {
  switch (field) {
  case MonitorField::servers:
  case MonitorField::isRefreshing:
  case MonitorField::hasCompletedFirstPass:
  case MonitorField::hiddenNames:
  case MonitorField::pausedNames:
  case MonitorField::allowedScanFiles:
  case MonitorField::pinnedNames:
  case MonitorField::differsAcknowledged:
  case MonitorField::sessionDrops:
  case MonitorField::installedEmptyAgents:
  case MonitorField::hiddenToolsByConfig:
  case MonitorField::knownSet:
    return true;
  // A field newly added to the monitor lands here, and the panel is not told of its changes until
  // it gets a case above.
  default:
    return false;
  }
}

/// Runs `done` once the task has ended; at once without a task.
void whenEnded(const std::shared_ptr<LoopTask>& task, PanelEngine::Done done) {
  // Calling an empty std::function throws, so a missing callback ends here, before either path can
  // use it.
  if (!done) {
    return;
  }
  if (task) {
    task->whenFinished(std::move(done));
  } else {
    // This runs before startRefreshAll returns, so its caller must be ready for the callback to
    // arrive inside its own call.
    done();
  }
}

} // namespace

MonitorPanelEngine::MonitorPanelEngine(HealthMonitor& monitor, EngineStatus::Sources sources, Paths paths)
    : m_monitor(monitor), m_sources(std::move(sources)), m_paths(std::move(paths)) {
  // The lambda holds a bare pointer to this object, so the connection's id is kept for the
  // destructor to undo. Copying is deleted for the same reason: a copy would share the id but not
  // the connection.
  m_connection = m_monitor.changed().connect([this](MonitorField field) {
    if (concernsPanel(field)) {
      m_changed.emit();
    }
  });
}

MonitorPanelEngine::~MonitorPanelEngine() {
  // Without this, the next change would call into a destroyed object. It also uses the monitor,
  // which therefore has to be alive still.
  m_monitor.changed().disconnect(m_connection);
}

const std::vector<ServerGroup>& MonitorPanelEngine::groups() {
  return m_monitor.groups();
}

const std::vector<ServerSnapshot>& MonitorPanelEngine::servers() const {
  return m_monitor.servers();
}

const std::set<std::string>& MonitorPanelEngine::hiddenNames() const {
  return m_monitor.hiddenNames();
}

const std::set<std::string>& MonitorPanelEngine::pinnedNames() const {
  return m_monitor.pinnedNames();
}

std::vector<std::string> MonitorPanelEngine::serverlessAgentsOnPanel() {
  return m_monitor.serverlessAgentsOnPanel();
}

bool MonitorPanelEngine::isRefreshing() const {
  return m_monitor.isRefreshing();
}

bool MonitorPanelEngine::hasCompletedFirstPass() const {
  return m_monitor.hasCompletedFirstPass();
}

int MonitorPanelEngine::hiddenToolCount(const std::string& groupName, const IDs& configIDs) {
  return m_monitor.hiddenToolCount(groupName, configIDs);
}

TorvikStatus MonitorPanelEngine::statusSnapshot(Date now) {
  return EngineStatus::snapshot(m_monitor, m_sources, now);
}

// The shared pointer keeps the set alive for as long as the caller holds it.
std::shared_ptr<const SecretMask::KnownSet> MonitorPanelEngine::knownSet() const {
  return m_monitor.knownSet();
}

TorvikStatus::Server MonitorPanelEngine::statusEntry(const ServerGroup& group) {
  StatusSnapshot::ByID byID;
  // The loop variable must stay a reference: the map stores addresses of the monitor's own
  // snapshots, and a copy would be gone after each pass. The map is local, so those addresses
  // serve this one call.
  for (const auto& snapshot : m_monitor.servers()) {
    byID.emplace(snapshot.config.id, &snapshot);
  }
  // The two false values are the hidden and pinned marks. The pointer taken from knownSet() stays
  // valid until the call returns, because a temporary lives to the end of the full expression.
  return StatusSnapshot::server(group, byID, false, false, m_monitor.knownSet().get());
}

void MonitorPanelEngine::startRefreshAll(Done done) {
  // The monitor may return no task, in which case the callback runs at once.
  whenEnded(m_monitor.startRefreshAll(), std::move(done));
}

void MonitorPanelEngine::refresh(const std::string& groupName, Done done) {
  m_monitor.refresh(groupName, std::move(done));
}

void MonitorPanelEngine::setHidden(bool hidden, const std::string& name) {
  m_monitor.setHidden(hidden, name);
}

void MonitorPanelEngine::setPinned(bool pinned, const std::string& name) {
  m_monitor.setPinned(pinned, name);
}

void MonitorPanelEngine::setPaused(bool paused, const std::string& name) {
  m_monitor.setPaused(paused, name);
}

bool MonitorPanelEngine::allowScanFiles(const std::string& groupName) {
  return m_monitor.allowScanFiles(groupName);
}

void MonitorPanelEngine::setDifferentOnPurpose(bool intended, const std::string& name) {
  m_monitor.setDifferentOnPurpose(intended, name);
}

bool MonitorPanelEngine::switchesEnabled() const {
  return m_monitor.switchesEnabled();
}

SwitchPlan MonitorPanelEngine::switchPlan(const std::string& groupName, const IDs& configIDs, bool turnOn) {
  return m_monitor.switchPlan(groupName, configIDs, turnOn);
}

SwitchPlan MonitorPanelEngine::filterPlan(const std::string& groupName, bool setUp) {
  return m_monitor.filterPlan(groupName, setUp);
}

SwitchPlan MonitorPanelEngine::toolPlan(const std::string& groupName,
                                        const IDs& configIDs,
                                        const std::vector<std::string>& hide,
                                        const std::vector<std::string>& show) {
  return m_monitor.toolPlan(groupName, configIDs, hide, show);
}

void MonitorPanelEngine::applySwitch(const SwitchPlan& plan,
                                     std::function<void(SwitchWriter::Outcome)> done) {
  m_monitor.applySwitch(plan, std::move(done));
}

std::map<std::string, std::set<std::string>> MonitorPanelEngine::hiddenTools(const std::string& groupName) {
  return m_monitor.hiddenTools(groupName);
}

void MonitorPanelEngine::refreshHiddenTools() {
  m_monitor.refreshHiddenTools();
}

std::string MonitorPanelEngine::claudeSettingsPath() const {
  return (m_paths.home() / ".claude" / "settings.json").string();
}

// A change reported as the sessionDrops field passes concernsPanel and so reaches the panel.
void MonitorPanelEngine::reloadSessionDrops() {
  m_monitor.reloadSessionDrops();
}

} // namespace torvik
