#pragma once

#include "model/DiscoveredEntry.h"

#include <optional>
#include <string_view>
#include <vector>

/// The reader of Tinycast's preferences, a property list (binary or XML) that keeps its MCP
/// servers as a JSON list under "mcpServers".
namespace torvik::TinycastConfig {

/// The enabled servers of the preferences; nothing when MCP is switched off there, the file is
/// not such a property list, or no server has an endpoint.
std::optional<std::vector<DiscoveredEntry>> parse(std::string_view bytes);

} // namespace torvik::TinycastConfig
