/*
 * Turns the scan's server groups into the rows and sentences of the Agents tab, and loads and
 * stores the names typed for online agents. entries gathers servers and paths per agent in sets,
 * which removes duplicates, and then sorts the rows; countText and emptyNote work on those
 * finished rows. No state is kept between calls: the caller owns the rows and the map of names.
 */
#include "settings/AgentsPane.h"

#include "discovery/AgentRegistry.h"
#include "engine/AgentSections.h"
#include "model/AppPreferences.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <set>

namespace torvik::AgentsPane {

std::vector<SettingsAgentEntry> entries(const std::vector<ServerGroup>& groups,
                                        const std::vector<std::string>& emptyAgents) {
  std::map<std::string, std::set<std::string>> servers;
  std::map<std::string, std::set<std::string>> paths;
  for (const std::string& agent : emptyAgents) {
    // Indexing alone creates an empty set, which becomes a row with a count of 0. If a group names
    // the same agent later, its servers go into this set, so no second row appears.
    servers[agent];
  }
  for (const ServerGroup& group : groups) {
    for (const GroupSource& source : group.sources) {
      // The agent the panel counts too: a file of it found by the scan counts with it.
      const std::string agent = AgentSections::agentOf(source.agent);
      if (agent.empty()) {
        continue;
      }
      // Servers are counted by distinct name: one name declared in two files of an agent adds 1 to
      // the count but two paths.
      servers[agent].insert(group.name);
      // A source without a path still counts its server; the agent may then have no entry in
      // `paths`, which the lookup below allows for.
      if (!source.path.empty()) {
        paths[agent].insert(source.path);
      }
    }
  }
  std::vector<SettingsAgentEntry> rows;
  for (const auto& [agent, names] : servers) {
    const auto found = paths.find(agent);
    rows.push_back({agent,
                    found == paths.end()
                        ? std::vector<std::string>{}
                        : std::vector<std::string>(found->second.begin(), found->second.end()),
                    static_cast<int>(names.size())});
  }
  // The first test applies only when exactly one side is yul and puts that side last. Otherwise
  // the names are compared, and ties keep the map's order because the sort is stable.
  std::stable_sort(rows.begin(), rows.end(), [](const SettingsAgentEntry& a, const SettingsAgentEntry& b) {
    if ((a.agent == "yul") != (b.agent == "yul")) {
      return b.agent == "yul";
    }
    return Unicode::localizedStandardCompare(a.agent, b.agent) < 0;
  });
  return rows;
}

std::string countText(const std::vector<SettingsAgentEntry>& entries) {
  // One set across the agents: paths {a, b} and {b} give "2 agents" and "2 config files", not 3.
  std::set<std::string> paths;
  for (const auto& entry : entries) {
    paths.insert(entry.paths.begin(), entry.paths.end());
  }
  const std::size_t agents = entries.size();
  return std::to_string(agents) + (agents == 1 ? " agent" : " agents") + " \u00B7 " +
         std::to_string(paths.size()) + (paths.size() == 1 ? " config file" : " config files");
}

std::string serverCountText(int count) {
  return std::to_string(count) + (count == 1 ? " server" : " servers");
}

std::string emptyNote(const SettingsAgentEntry& entry) {
  if (entry.serverCount != 0) {
    return {};
  }
  const auto sentence = AgentRegistry::listedWhenEmpty().find(entry.agent);
  if (sentence == AgentRegistry::listedWhenEmpty().end()) {
    return {};
  }
  return std::string(entry.agent == "yul" ? "Needs access" : "Not visible here") + ". " + sentence->second;
}

std::string emptyText(bool hasEngine, bool hasCompletedFirstPass) {
  if (!hasEngine) {
    return "No agents yet.";
  }
  if (hasCompletedFirstPass) {
    return "No agents found. torvik read the config files of the agents it knows and the hidden folders and "
           "~/.config in your home folder.";
  }
  return "Still looking for agents\u2026";
}

std::map<std::string, std::string> loadManagedNames(const UserDefaults& store) {
  return store.stringDictionary(AppPreferences::Keys::kManagedOnlineServerNames)
      .value_or(std::map<std::string, std::string>{});
}

void editManagedNames(std::map<std::string, std::string>& names,
                      const std::string& id,
                      const std::string& text,
                      UserDefaults& store) {
  // The map takes the text before it is saved, since the whole map is written each time and not
  // just this one id.
  names[id] = text;
  AppPreferences::saveManagedOnlineNames(names, store);
}

} // namespace torvik::AgentsPane
