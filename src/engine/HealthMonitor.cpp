/*
 * Sets up the engine and holds setters that carry its state changes to observers and to the
 * snapshot writers. A setter stores its value before it notifies, so observers read the new state,
 * and published changes also pass through statusDidChange(), which counts them and schedules the
 * writes. A new servers list is told at once, while single probe results are told together through
 * m_resultNotices. When the last refresh hold ends, waiting results are told first, then the end
 * itself, and then the waiting status is written.
 */
#include "engine/HealthMonitor.h"

#include "model/AppPreferences.h"
#include "model/NormalizedName.h"

#include <algorithm>
#include <filesystem>

namespace torvik {

namespace {

std::set<std::string> storedSet(const UserDefaults& store, std::string_view key) {
  const auto list = store.stringArray(key);
  return list ? std::set<std::string>(list->begin(), list->end()) : std::set<std::string>();
}

} // namespace

HealthMonitor::HealthMonitor(Services services, MonitorOperations operations, std::optional<bool> isUpdate)
    : m_loop(services.loop), m_executor(services.executor),
      m_knownSetExecutor(services.knownSetExecutor ? *services.knownSetExecutor : services.executor),
      m_defaults(std::move(services.defaults)), m_paths(std::move(services.paths)),
      m_now(std::move(services.now)), m_grouping(services.grouping), m_ops(std::move(operations)),
      m_resultNotices(
          m_loop,
          kResultNoticeGap,
          [this] {
            followLaunchWatch();
            notify(MonitorField::servers);
          },
          kResultNoticeCostFactor),
      m_hostApps(*m_defaults), m_groupsCache(m_grouping),
      m_slot(m_loop, [this] { notify(MonitorField::probeTask); }),
      m_tickTimer(m_loop, std::move(services.continuousNow), services.wakeAlarm) {
  namespace Keys = AppPreferences::Keys;
  // Reads use the members from here on, because defaults and paths were moved out of services.
  const UserDefaults& store = *m_defaults;
  m_hiddenNames = storedSet(store, Keys::kHiddenServers);
  m_pausedNames = storedSet(store, Keys::kPausedServers);
  m_allowedScanFiles = storedSet(store, Keys::kAllowedScanFiles);
  m_pinnedNames = storedSet(store, Keys::kPinnedServers);
  m_allowedScanFingerprints =
      store.stringDictionary(Keys::kAllowedScanFingerprints).value_or(std::map<std::string, std::string>());
  // A stored true rules seeding out; otherwise isUpdate decides, and without it the status file of
  // an earlier run.
  if (store.boolean(Keys::kAllowedScanFilesSeeded).value_or(false)) {
    m_seedsScanFiles = false;
  } else {
    m_seedsScanFiles = isUpdate.value_or(ranBefore(m_paths));
  }
  m_differsAcknowledged = AppPreferences::loadDiffersAcknowledged(store);
}

HealthMonitor::~HealthMonitor() {
  m_changed = {}; // observers are not told about the engine's own end
  stop();
}

bool HealthMonitor::ranBefore(const Paths& paths) {
  // With an error code, a failed lookup counts as no earlier run instead of throwing.
  std::error_code error;
  return std::filesystem::exists(paths.statusFile(), error);
}

void HealthMonitor::statusDidChange() {
  ++m_publications;
  if (m_statusWriter) {
    m_statusWriter->scheduleWrite();
  }
  if (m_widgetSnapshotWriter) {
    m_widgetSnapshotWriter->scheduleWrite();
  }
}

void HealthMonitor::setStatusWriter(std::shared_ptr<SnapshotWriter> writer) {
  if (m_statusWriter && m_statusWriter != writer) {
    m_statusWriter->setOnWrite({}); // the hook moves with the writer
  }
  m_statusWriter = std::move(writer);
  if (!m_statusWriter) {
    return;
  }
  // Writes finish on the writer's own thread; the outcome is taken in on the loop.
  m_statusWriter->setOnWrite([&loop = m_loop, weak = m_owner.weak(), this](std::optional<std::string> error) {
    // This runs on the writer's thread, so it uses the captured loop and not the engine, which may
    // be gone; whether it still exists is checked on the loop.
    loop.post([weak, this, error = std::move(error)]() mutable {
      if (!weak.expired()) {
        setStatusFileError(std::move(error));
      }
    });
  });
}

void HealthMonitor::setWidgetSnapshotWriter(std::shared_ptr<SnapshotWriter> writer) {
  m_widgetSnapshotWriter = std::move(writer);
}

void HealthMonitor::setServers(std::vector<ServerSnapshot> servers) {
  m_servers = std::move(servers);
  m_indicesOfID.clear();
  for (std::size_t i = 0; i < m_servers.size(); ++i) {
    // An id can stand for several snapshots: for entries a, b, a the index holds a at 0 and 2, and
    // b at 1.
    m_indicesOfID[m_servers[i].config.id].push_back(i);
  }
  // Comes before the notice so that observers asking for groups() get those of the new list.
  groupsChanged();
  m_resultNotices.cancel(); // told with this write
  notify(MonitorField::servers);
  statusDidChange();
}

void HealthMonitor::serverChanged(std::size_t index) {
  m_groupsCache.serverChanged(index);
  m_resultNotices.schedule();
  statusDidChange();
}

std::vector<std::size_t> HealthMonitor::indicesOf(const std::set<std::string>& ids) const {
  std::vector<std::size_t> indices;
  for (const std::string& id : ids) {
    if (const auto found = m_indicesOfID.find(id); found != m_indicesOfID.end()) {
      indices.insert(indices.end(), found->second.begin(), found->second.end());
    }
  }
  // The set yields ids in string order, so with a at 0 and 2 and b at 1 the list reads 0, 2, 1
  // until it is sorted.
  std::sort(indices.begin(), indices.end());
  return indices;
}

void HealthMonitor::setSessionDrops(SessionDropsByName drops) {
  if (drops == m_sessionDrops) {
    return;
  }
  m_sessionDrops = std::move(drops);
  groupsChanged();
  notify(MonitorField::sessionDrops);
  statusDidChange();
}

void HealthMonitor::setHasCompletedFirstPass(bool value) {
  const bool changedValue = value != m_hasCompletedFirstPass;
  m_hasCompletedFirstPass = value;
  // Told even when the value stays the same; only a real change is published.
  notify(MonitorField::hasCompletedFirstPass);
  if (changedValue) {
    statusDidChange();
  }
}

void HealthMonitor::setStatusFileError(std::optional<std::string> error) {
  if (error == m_statusFileError) {
    return;
  }
  m_statusFileError = std::move(error);
  // No statusDidChange() here: it would answer the outcome of one write by asking for another.
  notify(MonitorField::statusFileError);
}

void HealthMonitor::changeRefreshHolds(int delta) {
  m_refreshHolds += delta;
  notify(MonitorField::refreshHolds);
  // Holds nest: going 0, 1, 2, 1, 0 turns the indicator on at the first hold and off at the last
  // release, and the steps between tell only refreshHolds.
  const bool refreshing = m_refreshHolds > 0;
  if (refreshing == m_isRefreshing) {
    return;
  }
  if (!refreshing) {
    m_resultNotices.flush(); // the last results are told before the check's end
  }
  m_isRefreshing = refreshing;
  notify(MonitorField::isRefreshing);
  statusDidChange();
  if (!refreshing && m_statusWriter) {
    // The check is over: its outcome is published now, not at the end of the coalescing wait.
    m_statusWriter->writeWaitingNow();
  }
  if (!refreshing && m_ops.onCycleFinished) {
    m_ops.onCycleFinished();
  }
}

bool HealthMonitor::isPaused(std::string_view name) const {
  // The given name may be in any spelling, but a stored one matches only in its normalized form.
  return m_pausedNames.contains(normalizedName(name));
}

} // namespace torvik
