// The check cycle: due selection, probing six at a time, and classification of every result;
// and the check of one server name, which probes all of its setups at once.

#include "discovery/ConfigDiscovery.h"
#include "engine/CheckRules.h"
#include "engine/HealthMonitor.h"
#include "engine/ProbeRound.h"
#include "model/NormalizedName.h"
#include "model/ProbeSpec.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace torvik {

namespace {

// Due snapshots grouped by launch setup, in the order each setup first appears. How the transport
// was decided is part of the setup, so every entry of a job reads as its own client would.
struct Selection {
  std::vector<ProbeJob> jobs;
  std::map<std::string, ProbeSpec> specAtSelection;
};

template <class Pick> Selection groupBySpec(const std::vector<ServerSnapshot>& servers, Pick pick) {
  Selection selection;
  std::unordered_map<ProbeSpec, std::size_t> jobOfSpec;
  std::vector<bool> allHealthy;
  for (const auto& snapshot : servers) {
    if (!pick(snapshot)) {
      continue;
    }
    ProbeSpec spec = ProbeSpec::of(snapshot.config);
    auto [found, isNew] = jobOfSpec.emplace(spec, selection.jobs.size());
    if (isNew) {
      selection.jobs.push_back(ProbeJob{{}, snapshot.config, false});
      allHealthy.push_back(true);
    }
    ProbeJob& job = selection.jobs[found->second];
    job.ids.push_back(snapshot.config.id);
    allHealthy[found->second] = allHealthy[found->second] && snapshot.state == HealthState::healthy;
    selection.specAtSelection.emplace(snapshot.config.id, std::move(spec));
  }
  for (std::size_t i = 0; i < selection.jobs.size(); ++i) {
    selection.jobs[i].fetchTools = !allHealthy[i]; // tools can only have changed where not all healthy
  }
  return selection;
}

} // namespace

void HealthMonitor::runProbeCycle(bool force, bool onlyNew, std::stop_token stop, Done done) {
  if (stop.stop_requested()) {
    done();
    return;
  }
  if (onlyNew) {
    const bool anyDue =
        std::any_of(m_servers.begin(), m_servers.end(), [this](const ServerSnapshot& snapshot) {
          return CheckRules::isSelectable(snapshot, true, m_pausedNames) &&
                 CheckRules::isDue(snapshot, false, now());
        });
    if (!anyDue) {
      done(); // nothing new: no refresh indicator, no end steps
      return;
    }
  }
  changeRefreshHolds(+1);
  const Date start = now();
  Selection selection = groupBySpec(m_servers, [&](const ServerSnapshot& snapshot) {
    return CheckRules::isSelectable(snapshot, onlyNew, m_pausedNames) &&
           CheckRules::isDue(snapshot, force, start);
  });
  if (force) {
    for (auto& job : selection.jobs) {
      job.fetchTools = true;
    }
  }
  auto specs = std::make_shared<std::map<std::string, ProbeSpec>>(std::move(selection.specAtSelection));
  ProbeRound::start(
      m_executor, m_loop, m_owner.weak(), stop, checkProbe(), std::move(selection.jobs),
      CheckRules::kProbeLimit,
      [this, specs](const std::vector<std::string>& ids, ProbeWithHost probed) {
        applyIfUnchanged(ids, probed, *specs);
      },
      [this, stop, done = std::move(done)]() mutable {
        releaseProbeMemory();
        if (!stop.stop_requested()) {
          setHasCompletedFirstPass(true);
        }
        refreshHiddenTools();
        readSessionDrops(stop, [this, done = std::move(done)] {
          changeRefreshHolds(-1);
          done();
        });
      });
}

void HealthMonitor::applyIfUnchanged(const std::vector<std::string>& ids,
                                     const ProbeWithHost& probed,
                                     const std::map<std::string, ProbeSpec>& specAtSelection) {
  for (const auto& id : ids) {
    const auto at = m_indicesOfID.find(id);
    const auto selected = specAtSelection.find(id);
    if (at == m_indicesOfID.end() || selected == specAtSelection.end()) {
      continue; // the entry is gone
    }
    const std::size_t index = at->second.front(); // the first entry of that id
    if (ProbeSpec::of(m_servers[index].config) != selected->second) {
      continue; // set up differently while it was probed: the result is not about it any more
    }
    apply(probed.result, index, probed.lookup);
  }
}

void HealthMonitor::apply(const ProbeResult& result, std::size_t index, const HostLookup& lookup) {
  record(lookup, m_servers[index].config); // port findings are kept whatever happens next
  const ServerConfig& config = m_servers[index].config;
  // An entry held for the user's OK of its file (its file changed while it was probed) must not
  // look checked: it is not to be started until the user allows the file again.
  if (isPaused(config.name) || config.turnedOff || m_servers[index].awaitingFileOK) {
    return;
  }
  std::optional<HostApp> closedApp;
  if (result.state != HealthState::healthy && result.state != HealthState::selfManaged) {
    closedApp = result.appWasClosed ? lookup.app : closedHostApp(config);
  }
  // Written in place: a result costs what it changes, not a copy of every snapshot.
  CheckRules::applyResult(m_servers[index], result, closedApp, now());
  serverChanged(index);
  if (fillsInUnknown(m_servers[index].filledInSharedSecrets)) {
    rebuildKnownSet();
  }
}

void HealthMonitor::releaseProbeMemory() {
  if (m_ops.releaseMemory) {
    m_executor.submit(m_ops.releaseMemory);
  }
}

void HealthMonitor::readSessionDrops(std::stop_token stop, Done done) {
  if (!m_ops.readSessionDrops) {
    done();
    return;
  }
  inBackground([read = m_ops.readSessionDrops, stop](std::stop_token) { return read(stop); },
               [this, done = std::move(done)](SessionDropsByName drops) {
                 setSessionDrops(std::move(drops));
                 done();
               });
}

void HealthMonitor::reloadSessionDrops() {
  if (m_stopped) {
    return;
  }
  readSessionDrops(m_lifetime.get_token(), [] {});
}

void HealthMonitor::checkGroup(const std::string& name, std::stop_token stop, Done done) {
  inBackground(
      [discover = m_ops.discover, stop](std::stop_token) { return discover ? discover(stop) : ConfigList(); },
      [this, name, stop, done = std::move(done)](ConfigList configs) mutable {
        m_knownScanFiles = ConfigDiscovery::scanFiles(configs);
        notify(MonitorField::knownScanFiles);
        take(std::move(configs), stop, [this, name, stop, done = std::move(done)]() mutable {
          refreshHiddenTools();
          probeGroup(name, stop, std::move(done));
        });
      });
}

void HealthMonitor::probeGroup(const std::string& name, std::stop_token stop, Done done) {
  const std::vector<std::string> ids = instanceIDs(name, m_servers);
  if (isPaused(name) || ids.empty() || stop.stop_requested()) {
    done();
    return;
  }
  const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  Selection selection = groupBySpec(m_servers, [&](const ServerSnapshot& snapshot) {
    return wanted.contains(snapshot.config.id) && !snapshot.awaitingFileOK && !snapshot.config.turnedOff;
  });
  for (auto& job : selection.jobs) {
    job.fetchTools = true;
  }
  // Results are gathered and applied together once every setup has answered.
  auto results = std::make_shared<std::vector<std::pair<std::vector<std::string>, ProbeWithHost>>>();
  auto specs = std::make_shared<std::map<std::string, ProbeSpec>>(std::move(selection.specAtSelection));
  ProbeRound::start(
      m_executor, m_loop, m_owner.weak(), stop, checkProbe(), std::move(selection.jobs), 0,
      [results](const std::vector<std::string>& jobIDs, ProbeWithHost probed) {
        results->emplace_back(jobIDs, std::move(probed));
      },
      [this, stop, results, specs, done = std::move(done)]() mutable {
        releaseProbeMemory();
        if (!stop.stop_requested()) {
          for (const auto& [jobIDs, probed] : *results) {
            applyIfUnchanged(jobIDs, probed, *specs);
          }
        }
        refreshHiddenTools();
        readSessionDrops(stop, std::move(done));
      });
}

} // namespace torvik
