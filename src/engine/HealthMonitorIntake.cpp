// Config intake: rediscovery, the merge into the snapshots, the approval of scanned files, and
// the watched files with their trigger.

#include "discovery/AgentRegistry.h"
#include "discovery/ConfigDiscovery.h"
#include "engine/ConfigIntake.h"
#include "engine/HealthMonitor.h"
#include "engine/ScanFingerprints.h"
#include "model/AppPreferences.h"
#include "model/NormalizedName.h"

#include <algorithm>

namespace torvik {

namespace Keys = AppPreferences::Keys;

// Ties the reload to the monitor's lifetime token; callers with a stop token of their own use the
// overload below. An empty done is accepted by both.
void HealthMonitor::reloadConfigs(bool fullScan, Done done) {
  reloadConfigs(fullScan, m_lifetime.get_token(), std::move(done));
}

void HealthMonitor::reloadConfigs(bool fullScan, std::stop_token stop, Done done) {
  auto then = [this, stop, done = std::move(done)](ConfigList configs) mutable {
    take(std::move(configs), stop, [this, done = std::move(done)] {
      refreshHiddenTools();
      if (done) {
        done();
      }
    });
  };
  // A quick reload reads the files already known and leaves m_knownScanFiles as it is. A full
  // scan, or a missing discoverKnownFiles, goes through discovery below, which replaces that list.
  if (!fullScan && m_ops.discoverKnownFiles) {
    inBackground([read = m_ops.discoverKnownFiles, files = m_knownScanFiles,
                  stop](std::stop_token) { return read(files, stop); },
                 std::move(then));
    return;
  }
  inBackground(
      [discover = m_ops.discover, stop](std::stop_token) { return discover ? discover(stop) : ConfigList(); },
      [this, then = std::move(then)](ConfigList configs) mutable {
        // Has to precede the call of then: that call moves configs away, and take ends in
        // updateWatchedFiles, which reads m_knownScanFiles.
        m_knownScanFiles = ConfigDiscovery::scanFiles(configs);
        notify(MonitorField::knownScanFiles);
        then(std::move(configs));
      });
}

// Brings a whole list of found entries into the monitor: held entries are added, approvals and
// fingerprints brought up to date, then finishTake merges. The order matters, because finishTake
// decides what is still allowed from the fingerprints settled here. done is called unchecked, so
// it must not be empty.
void HealthMonitor::take(ConfigList found, std::stop_token stop, Done done) {
  std::vector<ServerConfig> previous;
  previous.reserve(m_servers.size());
  for (const auto& snapshot : m_servers) {
    previous.push_back(snapshot.config);
  }
  const auto modified = m_ops.modified ? m_ops.modified : ConfigIntake::fileModified;
  ConfigList configs = std::move(found);
  // Survivors join the found entries, so the merge receives them like the rest. Their hold end
  // sets the timer that reads the files again; without an end, an earlier timer is just cancelled.
  const ConfigList survivors = ConfigIntake::midWriteSurvivors(previous, configs, now(), modified);
  configs.insert(configs.end(), survivors.begin(), survivors.end());
  scheduleHoldEnd(ConfigIntake::holdEnd(survivors, now(), modified));

  UserDefaults& store = *m_defaults;
  if (m_seedsScanFiles) {
    // An update from a version that did not ask: the files it already started stay allowed.
    for (const auto& config : configs) {
      if (ScanFingerprints::isApprovableEntry(config)) {
        m_allowedScanFiles.insert(config.source.path);
      }
    }
    AppPreferences::saveAllowedScanFiles(m_allowedScanFiles, store);
    notify(MonitorField::allowedScanFiles);
    m_seedsScanFiles = false;
    notify(MonitorField::seedsScanFiles);
  }
  // Written on every intake, whether or not the seeding above ran.
  store.set(Keys::kAllowedScanFilesSeeded, true);

  m_scanFingerprints = ScanFingerprints::current(configs);
  notify(MonitorField::scanFingerprints);
  // An absent flag counts as false, so the upgrade runs once per store. It needs
  // m_scanFingerprints to be current already, since the legacy prints are compared against it.
  if (!store.boolean(Keys::kAllowedScanFingerprintsUpgraded).value_or(false)) {
    store.set(Keys::kAllowedScanFingerprintsUpgraded, true);
    m_allowedScanFingerprints = ConfigIntake::upgradedFingerprints(
        m_allowedScanFingerprints, ScanFingerprints::legacy(configs), m_scanFingerprints);
    store.set(Keys::kAllowedScanFingerprints, DefaultsValue::textDictionary(m_allowedScanFingerprints));
    notify(MonitorField::allowedScanFingerprints);
  }
  bool printed = false;
  // An allowed file without a recorded print takes the current one; a recorded print is never
  // overwritten here, so a changed file still shows as different in finishTake. With A and B
  // allowed, A recorded as 1, and current prints A 2 and B 3, the record becomes A 1 and B 3.
  for (const auto& path : m_allowedScanFiles) {
    const auto current = m_scanFingerprints.find(path);
    if (!m_allowedScanFingerprints.contains(path) && current != m_scanFingerprints.end()) {
      m_allowedScanFingerprints.emplace(path, current->second);
      printed = true;
    }
  }
  if (printed) {
    store.set(Keys::kAllowedScanFingerprints, DefaultsValue::textDictionary(m_allowedScanFingerprints));
    notify(MonitorField::allowedScanFingerprints);
  }

  // Without this operation the merge and done both run before take returns; otherwise they wait
  // for the background answer.
  if (!m_ops.findInstalledEmptyAgents) {
    finishTake(configs);
    done();
    return;
  }
  inBackground([find = m_ops.findInstalledEmptyAgents, stop](std::stop_token) { return find(stop); },
               [this, configs = std::move(configs), done = std::move(done)](std::vector<std::string> agents) {
                 if (agents != m_installedEmptyAgents) {
                   m_installedEmptyAgents = std::move(agents);
                   notify(MonitorField::installedEmptyAgents);
                 }
                 finishTake(
                     configs); // merged into the servers as they are now, results applied meanwhile included
                 done();
               });
}

// Merges into m_servers as it stands at this moment, and replaces the servers only if the merged
// list differs.
void HealthMonitor::finishTake(const ConfigList& configs) {
  const std::set<std::string> allowedNow =
      ConfigIntake::stillAllowed(m_allowedScanFiles, m_allowedScanFingerprints, m_scanFingerprints);
  std::vector<ServerSnapshot> list = ConfigIntake::merged(configs, m_servers, m_pausedNames, allowedNow);
  if (list != m_servers) {
    // Compares configs and filled-in secrets but not states, so a merge that only changes a state
    // does not cost a new known set. A different length or order counts as changed.
    const bool entriesChanged = !std::equal(list.begin(), list.end(), m_servers.begin(), m_servers.end(),
                                            [](const ServerSnapshot& a, const ServerSnapshot& b) {
                                              return a.config == b.config &&
                                                     a.filledInSecrets == b.filledInSecrets &&
                                                     a.filledInSharedSecrets == b.filledInSharedSecrets;
                                            });
    if (entriesChanged) {
      // Told as not current before the servers are, so that no one masks their texts with a set
      // that may lack their values.
      m_knownSetIsCurrent = false;
    }
    setServers(std::move(list));
    if (entriesChanged) {
      rebuildKnownSet();
    }
  }
  // Runs even when no server changed, as the known or allowed scan files may have changed on their
  // own.
  updateWatchedFiles();
}

// The callback is told only when the list differs from the last one, order included.
void HealthMonitor::updateWatchedFiles() {
  if (!m_ops.onWatchedFilesChange) {
    return;
  }
  std::vector<std::string> agentFiles;
  for (const auto& agent : AgentRegistry::known(m_paths)) {
    agentFiles.push_back(agent.path);
  }
  std::vector<std::string> list = ConfigIntake::watchList(agentFiles, m_knownScanFiles, m_allowedScanFiles);
  if (list != m_watchedFiles) {
    m_watchedFiles = list;
    m_ops.onWatchedFilesChange(list);
  }
}

// Reacts to a change in the watched files by reading them again and probing only what is new.
// Before the start, before the first pass has completed, or with a manual interval, nothing is
// read and done runs at once.
void HealthMonitor::configFilesChanged(Done done) {
  auto finish = [done = std::move(done)] {
    if (done) {
      done();
    }
  };
  if (!m_hasStarted || !m_hasCompletedFirstPass ||
      AppPreferences::loadProbeInterval(*m_defaults).value() == ProbeInterval::manual) {
    finish();
    return;
  }
  // Reading and probing share one turn of the slot: ended is handed on to runProbeCycle, so the
  // slot's work ends with the cycle and not with the reading.
  m_slot.awaitFree([this, finish = std::move(finish)](bool) mutable {
    runInSlot(
        false,
        [this](std::stop_token stop, Done ended) {
          rereadWatchedFiles(stop, [this, stop, ended = std::move(ended)]() mutable {
            runProbeCycle(false, true, stop, std::move(ended));
          });
        },
        std::move(finish));
  });
}

void HealthMonitor::rereadWatchedFiles(std::stop_token stop, Done done) {
  if (!m_ops.readWatchedFiles) {
    reloadConfigs(false, stop, std::move(done));
    return;
  }
  // The yul agent is not asked again here: its entries stay as they were.
  ConfigList kept;
  // take expects the complete list, so entries left out here would look as if they were no longer
  // found.
  for (const auto& snapshot : m_servers) {
    if (snapshot.config.source.label == "yul") {
      kept.push_back(snapshot.config);
    }
  }
  inBackground([read = m_ops.readWatchedFiles, files = m_knownScanFiles,
                stop](std::stop_token) { return read(files, stop); },
               [this, kept = std::move(kept), stop, done = std::move(done)](ConfigList fresh) mutable {
                 fresh.insert(fresh.end(), kept.begin(), kept.end());
                 // Like every reload: the change may only hide or show tools, and a check that follows
                 // runs (and reads them) only when an entry is new.
                 take(std::move(fresh), stop, [this, done = std::move(done)] {
                   refreshHiddenTools();
                   done();
                 });
               });
}

// Keeps at most one hold timer: an earlier one is cancelled first, and no end means no new timer.
void HealthMonitor::scheduleHoldEnd(std::optional<Date> end) {
  if (m_holdTimer) {
    m_loop.cancel(*m_holdTimer);
    m_holdTimer.reset();
  }
  if (!end || m_stopped) {
    return;
  }
  // The files are read again when the hold ends, so a file left half written loses its servers
  // then, not at the next check. Never sooner than a moment, so a wall clock that disagrees
  // with the loop's cannot make this spin, nor later than a while: a later intake that still
  // finds the files being written waits again.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*end - now());
  const auto delay = std::clamp<std::chrono::milliseconds>(left, ConfigIntake::kShortestHoldWait,
                                                           ConfigIntake::kLongestHoldWait);
  m_holdTimer = m_loop.after(
      delay, guarded([this] {
        // Cleared first, because the reading below reaches scheduleHoldEnd again, which would
        // otherwise cancel a timer that has already fired.
        m_holdTimer.reset();
        m_slot.awaitFree([this](bool) {
          runInSlot(false,
                    [this](std::stop_token stop, Done ended) { rereadWatchedFiles(stop, std::move(ended)); },
                    {});
        });
      }));
}

// Returns true if at least one entry of that name was waiting and is now released. On false
// nothing was changed, saved or notified.
bool HealthMonitor::allowScanFiles(std::string_view groupName) {
  const std::string key = normalizedName(groupName);
  if (m_servers.empty()) {
    return false;
  }
  // Worked on as a copy, so the released entries are put in place together by setServers.
  std::vector<ServerSnapshot> servers = m_servers;
  std::vector<ServerConfig> configs;
  for (const auto& snapshot : servers) {
    configs.push_back(snapshot.config);
  }
  bool released = false;
  for (auto& snapshot : servers) {
    if (normalizedName(snapshot.config.name) != key || !snapshot.awaitingFileOK) {
      continue;
    }
    // Approval is kept per file, while the release goes by name: an entry of another name in the
    // same file keeps its flag in this loop. An entry that is not approvable is released without
    // its file being recorded.
    if (ScanFingerprints::isApprovableEntry(snapshot.config)) {
      const std::string& path = snapshot.config.source.path;
      m_allowedScanFiles.insert(path);
      auto print = m_scanFingerprints.find(path);
      // The print of the last intake is preferred, then one computed from the present entries. If
      // neither exists the file is still allowed, and take fills in a missing print once a scan
      // has one.
      std::optional<std::string> fingerprint;
      if (print != m_scanFingerprints.end()) {
        fingerprint = print->second;
      } else if (const auto computed = ScanFingerprints::current(configs); computed.contains(path)) {
        fingerprint = computed.at(path);
      }
      if (fingerprint) {
        // Overwrites an older print, unlike take: the user has just allowed the file as it is now.
        m_allowedScanFingerprints[path] = *fingerprint;
      }
    }
    snapshot.awaitingFileOK = false;
    // A paused server keeps its state; any other starts again as unknown.
    if (!m_pausedNames.contains(key)) {
      snapshot.state = HealthState::unknown;
    }
    released = true;
  }
  if (!released) {
    return false;
  }
  setServers(std::move(servers));
  UserDefaults& store = *m_defaults;
  AppPreferences::saveAllowedScanFiles(m_allowedScanFiles, store);
  store.set(Keys::kAllowedScanFingerprints, DefaultsValue::textDictionary(m_allowedScanFingerprints));
  notify(MonitorField::allowedScanFiles);
  notify(MonitorField::allowedScanFingerprints);
  statusDidChange();
  return true;
}

} // namespace torvik
