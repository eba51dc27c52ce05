// The engine's side of the config switches: which entries a plan is about, the planners' paths
// and checks, the confirmed write off the main thread with the engine brought up to date after
// it, and the background read of the tools each entry hides, with the counts built on it.

#include "discovery/AgentRegistry.h"
#include "engine/HealthMonitor.h"
#include "engine/HiddenTools.h"
#include "switches/FilterPlanner.h"
#include "switches/SharedFile.h"
#include "switches/SwitchWriter.h"
#include "switches/ToolPlanner.h"

namespace torvik {

namespace {

std::vector<std::string> names(const std::vector<MCPToolInfo>& tools) {
  std::vector<std::string> result;
  result.reserve(tools.size());
  for (const MCPToolInfo& tool : tools) {
    result.push_back(tool.name);
  }
  return result;
}

/// One server's part of the background read of hidden tools.
struct HiddenToolsInput {
  std::vector<ServerConfig> configs;
  std::vector<std::string> tools;
  ToolPlanner::OwnTools ownTools;
};

/// The plan with every agent named whose config file it writes through a link, and refused
/// where it would part a file that two agents share.
SwitchPlan namingEveryReader(SwitchPlan plan, const Paths& paths) {
  std::vector<ServerSource> readers;
  for (const KnownAgent& agent : AgentRegistry::known(paths)) {
    readers.push_back({agent.label, agent.path});
  }
  SharedFile::nameEveryReader(plan, readers, paths.parkedDir());
  return plan;
}

} // namespace

std::string HealthMonitor::claudeSettingsPath() const {
  return (m_paths.home() / ".claude" / "settings.json").string();
}

SwitchPlanner::FileReader HealthMonitor::switchReader() const {
  if (m_switchOps.read) {
    return m_switchOps.read;
  }
  return [](const std::string&) { return std::optional<std::string>(); };
}

std::set<std::string> HealthMonitor::entryIDs(std::string_view groupName, const ConfigIDs& configIDs) const {
  if (configIDs) {
    return *configIDs;
  }
  std::set<std::string> ids;
  if (const ServerGroup* group = groupNamed(groupName)) {
    for (const GroupSource& source : group->sources) {
      ids.insert(source.configID);
    }
  }
  return ids;
}

std::vector<ServerConfig> HealthMonitor::planningEntries(const std::set<std::string>& ids) const {
  std::vector<ServerConfig> configs;
  for (const ServerSnapshot& snapshot : m_servers) {
    // An entry of a scanned file that the user has not allowed is never edited.
    if (ids.contains(snapshot.config.id) && !snapshot.awaitingFileOK) {
      configs.push_back(snapshot.config);
    }
  }
  return configs;
}

std::vector<ServerConfig> HealthMonitor::readingEntries(const std::set<std::string>& ids) const {
  std::vector<ServerConfig> configs;
  for (const std::size_t index : indicesOf(ids)) {
    configs.push_back(m_servers[index].config);
  }
  return configs;
}

ToolPlanner::OwnTools HealthMonitor::ownToolNames(const std::set<std::string>& ids) const {
  ToolPlanner::OwnTools own;
  for (const std::size_t index : indicesOf(ids)) {
    const ServerSnapshot& snapshot = m_servers[index];
    if (!snapshot.tools.empty()) {
      own[snapshot.config.id] = names(snapshot.tools);
    }
  }
  return own;
}

SwitchPlan
HealthMonitor::switchPlan(const std::string& groupName, const ConfigIDs& configIDs, bool turnOn) const {
  return namingEveryReader(SwitchPlanner::plan(groupName, planningEntries(entryIDs(groupName, configIDs)),
                                               turnOn, claudeSettingsPath(), runningCheck(),
                                               m_paths.parkedDir(), switchReader(), m_knownSet.get(),
                                               toolNames(groupName)),
                           m_paths);
}

SwitchPlan HealthMonitor::filterPlan(const std::string& groupName, bool setUp) const {
  return namingEveryReader(FilterPlanner::plan(groupName, planningEntries(entryIDs(groupName, std::nullopt)),
                                               setUp, m_switchOps.helper.string(), m_paths.filterDir(),
                                               m_paths.parkedDir(), m_switchOps.helperIsUsable,
                                               runningCheck(), switchReader(), m_knownSet.get(),
                                               toolNames(groupName)),
                           m_paths);
}

SwitchPlan HealthMonitor::toolPlan(const std::string& groupName,
                                   const ConfigIDs& configIDs,
                                   const std::vector<std::string>& hide,
                                   const std::vector<std::string>& show) const {
  const std::set<std::string> ids = entryIDs(groupName, configIDs);
  return namingEveryReader(ToolPlanner::plan(groupName, planningEntries(ids), hide, show,
                                             toolNames(groupName), ownToolNames(ids), claudeSettingsPath(),
                                             switchReader(), m_knownSet.get()),
                           m_paths);
}

std::vector<std::string> HealthMonitor::toolNames(std::string_view groupName) const {
  std::vector<std::string> tools;
  if (const ServerGroup* group = groupNamed(groupName)) {
    tools = names(group->tools);
  }
  return tools;
}

HealthMonitor::HiddenToolMap HealthMonitor::hiddenTools(std::string_view groupName) const {
  const std::set<std::string> ids = entryIDs(groupName, std::nullopt);
  if (m_demoHiddenTools) {
    HiddenToolMap shown;
    for (const auto& [id, tools] : *m_demoHiddenTools) {
      if (ids.contains(id)) {
        shown.emplace(id, tools);
      }
    }
    return shown;
  }
  return ToolPlanner::hiddenTools(readingEntries(ids), toolNames(groupName), ownToolNames(ids),
                                  claudeSettingsPath(), switchReader());
}

SwitchPlanner::RunningCheck HealthMonitor::runningCheck() const {
  if (!m_runningPrograms) {
    return {};
  }
  return [programs = m_runningPrograms](std::string_view agent) {
    return SwitchPlanner::isRunning(agent, *programs);
  };
}

void HealthMonitor::refreshRunningPrograms() {
  if (!m_switchOps.runningPrograms) {
    return;
  }
  const uint64_t read = ++m_runningProgramsReads;
  inBackground([running = m_switchOps.runningPrograms](std::stop_token) { return running(); },
               [this, read](std::vector<std::string> programs) {
                 // An older read may finish last; it would bring back an app that has quit.
                 if (read == m_runningProgramsReads) {
                   m_runningPrograms = std::make_shared<const std::vector<std::string>>(std::move(programs));
                 }
               });
}

std::shared_ptr<LoopTask> HealthMonitor::refreshHiddenTools() {
  if (m_hiddenToolsTask) {
    m_hiddenToolsTask->cancel();
  }
  if (!m_switchesEnabled) {
    setHiddenToolsByConfig(m_demoHiddenTools.value_or(HiddenToolMap()));
    return nullptr;
  }
  // Reading every process takes a while, too long for the main thread while a plan is made; it
  // is read here, after every check and reload and whenever the switches' hidden tools are
  // wanted, so that a plan only looks the answer up.
  refreshRunningPrograms();
  if (!m_switchOps.read) {
    return nullptr; // nothing can be read
  }
  std::vector<HiddenToolsInput> inputs;
  for (const ServerGroup& group : groups()) {
    std::set<std::string> ids;
    for (const GroupSource& source : group.sources) {
      ids.insert(source.configID);
    }
    inputs.push_back({readingEntries(ids), names(group.tools), ownToolNames(ids)});
  }
  const std::shared_ptr<LoopTask> task = LoopTask::make();
  m_hiddenToolsTask = task;
  inBackground(
      [inputs = std::move(inputs), settings = claudeSettingsPath(),
       read = m_switchOps.read](std::stop_token) {
        HiddenToolMap found;
        for (const HiddenToolsInput& input : inputs) {
          for (auto& [id, tools] :
               ToolPlanner::hiddenTools(input.configs, input.tools, input.ownTools, settings, read)) {
            found[id] = std::move(tools); // a later server's answer replaces an earlier one
          }
        }
        return found;
      },
      [this, task](HiddenToolMap found) {
        task->finish();
        // Only the latest read stores its answer: an older one may have read files that changed.
        if (task->isCancelled() || found == m_hiddenToolsByConfig) {
          return;
        }
        setHiddenToolsByConfig(std::move(found));
        statusDidChange();
      });
  return task;
}

void HealthMonitor::setHiddenToolsByConfig(HiddenToolMap map) {
  if (map == m_hiddenToolsByConfig) {
    return; // an equal map tells nobody
  }
  m_hiddenToolsByConfig = std::move(map);
  notify(MonitorField::hiddenToolsByConfig);
}

int HealthMonitor::hiddenToolCount(std::string_view groupName, const ConfigIDs& configIDs) const {
  const ServerGroup* group = groupNamed(groupName);
  return group ? HiddenTools::count(*group, m_hiddenToolsByConfig, configIDs) : 0;
}

int HealthMonitor::hiddenToolsInUse() const {
  return HiddenTools::inUse(groups(), m_hiddenToolsByConfig, m_hiddenNames);
}

void HealthMonitor::applySwitch(SwitchPlan plan, std::function<void(SwitchWriter::Outcome)> done) {
  if (!m_switchesEnabled) {
    done({{}, SwitchWriter::WriteError::failed("")});
    return;
  }
  auto planned = std::make_shared<const SwitchPlan>(std::move(plan));
  inBackground([planned, backups = m_paths.backupsDir(), parked = m_paths.parkedDir(),
                at = now()](std::stop_token) { return SwitchWriter::apply(*planned, backups, parked, at); },
               [this, planned, done = std::move(done)](SwitchWriter::Outcome outcome) {
                 const bool wrote = !outcome.written.empty();
                 auto finish = [done, outcome = std::move(outcome)] { done(outcome); };
                 if (!planned->tools && planned->turnOn && wrote && !isPaused(planned->server)) {
                   refresh(planned->server, std::move(finish)); // read again, and check the server now
                   return;
                 }
                 reloadConfigsInSlot(
                     [this, toolsWritten = planned->tools && wrote, finish = std::move(finish)] {
                       if (toolsWritten) {
                         statusDidChange();
                       }
                       finish();
                     });
               });
}

void HealthMonitor::reloadConfigsInSlot(Done done) {
  // The reload waits for its turn in the check slot like every check does, so its intake can
  // never interleave with one that a running check started from an older read of the files.
  m_slot.awaitFree([this, done = std::move(done)](bool) mutable {
    runInSlot(
        false, [this](std::stop_token stop, Done finish) { reloadConfigs(false, stop, std::move(finish)); },
        std::move(done));
  });
}

} // namespace torvik
