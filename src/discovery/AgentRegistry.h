#pragma once

#include "discovery/ConfigShape.h"
#include "platform/Paths.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvik {

/// One row of the agent catalogue: where an agent keeps its MCP config and in which layout.
struct KnownAgent {
  std::string label; ///< the agent's label ("Code" is Claude Code)
  std::string path;  ///< the config file's absolute path under the home folder
  ConfigShape shape;

  bool operator==(const KnownAgent&) const = default;
};

/// The system's built-in knowledge about AI agents: the catalogue of their config files and a
/// few per-agent facts. Keys of the tables are bare agent labels.
namespace AgentRegistry {

/// The catalogue of known agents, in a fixed order, built afresh for the given home folder.
std::vector<KnownAgent> known(const Paths& paths);

/// Agent to the short name of the cloud that holds its connectors.
const std::map<std::string, std::string>& cloudHosts();
/// Agent to the sentence shown when it is listed although none of its servers is visible.
const std::map<std::string, std::string>& listedWhenEmpty();
/// Agents that, while they have no servers, are listed only in the settings window.
const std::set<std::string>& settingsOnlyWhenEmpty();
/// Agent to the paths whose existence shows that it is installed, in order.
std::map<std::string, std::vector<std::string>> installMarkers(const Paths& paths);

/// The one cloud that all the given agents share; nothing when they differ, when any of them
/// has none, or for no labels.
std::optional<std::string> cloudHost(const std::vector<std::string>& labels);

} // namespace AgentRegistry

} // namespace torvik
