#pragma once

#include "model/DiscoveredEntry.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Which declaration of a server counts in the file of an agent whose switch parks entries outside
/// it (Claude Desktop, Cursor and Windsurf read "mcpServers", VS Code reads "servers"): the one
/// under the agent's own key; for a name that key lacks, the entry torvik parked from the file,
/// then one in the file's own off store "_torvik_disabled", and only then one under a key the
/// agent does not read. Discovery lists what this gives, and the server switch checks its plans
/// against it, so both always take the same member.
namespace torvik::ParkedEntries {

/// The file's entries (nothing when the file gave none) merged with the parked ones (name to raw
/// entry text): the file's entries in their order, less those that another declaration of their
/// name stands in for, then the parked entries that count, in name order, marked off. A parked
/// text that is not a JSON object is skipped. Per-project entries are kept as they are.
std::vector<DiscoveredEntry> merged(const std::optional<std::vector<DiscoveredEntry>>& file,
                                    const std::map<std::string, std::string>& parked,
                                    std::string_view key);

/// The entry that counts for the name, as `merged` chooses it; nothing when there is none.
std::optional<DiscoveredEntry> counted(const std::optional<std::vector<DiscoveredEntry>>& file,
                                       const std::map<std::string, std::string>& parked,
                                       std::string_view key,
                                       std::string_view name);

} // namespace torvik::ParkedEntries
