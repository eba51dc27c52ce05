#pragma once

#include "formats/MCPServersTOML.h"

#include <string_view>

/// The reader of Goose's YAML config, whose MCP servers are the "extensions".
namespace torvik::GooseConfig {

/// Extension name → raw entry for every extension of type stdio (with a `cmd`), sse or
/// streamable_http (with a `uri`); others are skipped. An extension whose `enabled` is not
/// "true" (in any letter case) carries `offMarkerKey`.
MCPServersTOML::ServerTable servers(std::string_view yaml);

} // namespace torvik::GooseConfig
