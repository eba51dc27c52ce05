#pragma once

#include "model/DiscoveredEntry.h"

#include <optional>
#include <string_view>
#include <vector>

/// The reader of the JSON family of agent configs (comments and trailing commas tolerated).
namespace torvik::JSONConfigShape {

/// The servers of a JSON config: "mcpServers", the "_torvik_disabled" off store (switched off),
/// the per-project servers under "projects", and, with `genericKeys`, "servers" and "mcp".
/// Nothing when the text is no JSON object or no server in it has an endpoint; otherwise every
/// server, those without an endpoint included, each with the key of the object that declares it
/// ("mcp.servers" for servers nested under "mcp").
std::optional<std::vector<DiscoveredEntry>> parse(std::string_view text, bool genericKeys);

} // namespace torvik::JSONConfigShape
