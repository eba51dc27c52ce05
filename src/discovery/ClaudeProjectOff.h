#pragma once

#include "discovery/ParsedFileCache.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// In which Claude Code projects each server is switched off, read from the projects'
/// "disabledMcpServers" lists in Claude Code's user file, and the short note that says so.
namespace torvik::ClaudeProjectOff {

/// Server name to the project paths (as written) where it is off, sorted, without duplicates.
using OffMap = std::map<std::string, std::vector<std::string>>;

/// What Claude Code prints before each of the Claude account's connectors, and how their names
/// begin in the per-project lists: the web service's domain and one space.
inline constexpr std::string_view accountConnectorMarker = "claude.ai ";

/// The switched-off map of the bytes of Claude Code's user file (strict JSON only, a lone half of
/// a surrogate pair read as JavaScript reads it).
OffMap byPath(std::string_view claudeJSON);

/// The switched-off map of the file at the path, read again only when the file changed since the
/// cache last saw it. Empty when it cannot be read or is larger than the cache parses.
OffMap byPathOfFile(const std::string& path, ParsedFileCache& cache);

/// Server name to the display names of its projects, the account's connectors left out.
std::map<std::string, std::vector<std::string>> projects(const OffMap& byPath);

/// Short names of project paths: the last component, or "parent/last" where the last component
/// alone is ambiguous; sorted.
std::vector<std::string> displayNames(const std::vector<std::string>& paths);

/// "Off in one project: a", "Off in 2 projects: a, b", "Off in 5 projects"; nothing for none.
std::optional<std::string> note(const std::vector<std::string>& names);

} // namespace torvik::ClaudeProjectOff
