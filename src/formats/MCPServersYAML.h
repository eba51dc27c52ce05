#pragma once

#include "formats/MCPServersTOML.h"

#include <string_view>

/// The reader of a YAML `mcp_servers` section.
namespace torvik::MCPServersYAML {

/// The servers of a YAML text's `mcp_servers` section: "command", "url" and "type" when they
/// are non-empty scalars, "args" when it is a list, "env" and "headers" when they are non-empty
/// maps. Only servers with a command or a URL are kept; a server whose `enabled` reads as false
/// carries `offMarkerKey`.
MCPServersTOML::ServerTable servers(std::string_view yaml);

/// True when the trimmed, lower-cased text is "false", "no", "off" or "n" ("0" is not).
bool isYAMLFalse(std::string_view text);

} // namespace torvik::MCPServersYAML
