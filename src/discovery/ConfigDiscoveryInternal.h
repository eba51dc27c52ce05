#pragma once

#include "discovery/ConfigDiscovery.h"

#include <string>
#include <vector>

// Shared between the source files of ConfigDiscovery only.
namespace torvik::ConfigDiscovery::detail {

/// A catalogue agent's folder in canonical form; the home folder itself is left out.
struct AgentFolder {
  std::string label;
  std::string folder;
};

/// The folders of the catalogue rows that scanned files may lie in, resolved once per pass: each
/// row's own, then, where the config home is not ~/.config, the same folders under ~/.config.
std::vector<AgentFolder> agentFolders(const std::vector<KnownAgent>& registry,
                                      const std::filesystem::path& home,
                                      const std::filesystem::path& configHome);

/// `label` with the folders resolved beforehand.
std::string
labelIn(const std::string& scannedPath, const std::string& derived, const std::vector<AgentFolder>& folders);

} // namespace torvik::ConfigDiscovery::detail
