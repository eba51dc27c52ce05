// The user's marks: hidden, pinned and paused server names, kept by normalized name in the
// preference store so that one mark covers every agent's declaration, today's and future ones.

#include "engine/HealthMonitor.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"

namespace torvik {

void HealthMonitor::saveMarks(MonitorField field) {
  UserDefaults& store = *m_defaults;
  switch (field) {
  case MonitorField::hiddenNames:
    AppPreferences::saveHiddenServers(m_hiddenNames, store);
    break;
  case MonitorField::pinnedNames:
    AppPreferences::savePinnedServers(m_pinnedNames, store);
    break;
  case MonitorField::pausedNames:
    AppPreferences::savePausedServers(m_pausedNames, store);
    break;
  default:
    return;
  }
  notify(field);
  statusDidChange();
}

// Hidden and pinned exclude each other: marking a name with one takes the other away.
void HealthMonitor::setExclusiveMark(bool marked,
                                     std::string_view name,
                                     MonitorField field,
                                     MonitorField other) {
  auto& marks = field == MonitorField::hiddenNames ? m_hiddenNames : m_pinnedNames;
  auto& others = other == MonitorField::hiddenNames ? m_hiddenNames : m_pinnedNames;
  const std::string key = normalizedName(name);
  if (marked) {
    marks.insert(key);
    if (others.erase(key) > 0) {
      saveMarks(other);
    }
  } else {
    marks.erase(key);
  }
  saveMarks(field); // also when nothing changed
}

void HealthMonitor::setHidden(bool hidden, std::string_view name) {
  setExclusiveMark(hidden, name, MonitorField::hiddenNames, MonitorField::pinnedNames);
}

void HealthMonitor::setPinned(bool pinned, std::string_view name) {
  setExclusiveMark(pinned, name, MonitorField::pinnedNames, MonitorField::hiddenNames);
}

void HealthMonitor::setPaused(bool paused, const std::string& name) {
  const std::string key = normalizedName(name);
  if (paused) {
    m_pausedNames.insert(key);
  } else {
    m_pausedNames.erase(key);
  }
  saveMarks(MonitorField::pausedNames);

  std::vector<ServerSnapshot> servers = m_servers;
  bool touched = false;
  for (auto& snapshot : servers) {
    // Held entries wait for the user's OK of their file, and turned-off ones stay off.
    if (normalizedName(snapshot.config.name) != key || snapshot.awaitingFileOK || snapshot.config.turnedOff) {
      continue;
    }
    if (paused) {
      snapshot.state = HealthState::paused;
      snapshot.failureReason.reset();
      snapshot.consecutiveFailures = 0;
    } else {
      snapshot.state = HealthState::unknown;
    }
    touched = true;
  }
  if (touched) {
    setServers(std::move(servers));
  }
  if (!paused) {
    m_loop.post(guarded([this, name] { refresh(name); }));
  }
}

std::vector<std::string> HealthMonitor::instanceIDs(std::string_view groupName,
                                                    const std::vector<ServerSnapshot>& servers) {
  const std::string key = normalizedName(groupName);
  std::vector<std::string> ids;
  for (const auto& snapshot : servers) {
    if (normalizedName(snapshot.config.name) == key) {
      ids.push_back(snapshot.config.id);
    }
  }
  return ids;
}

} // namespace torvik
