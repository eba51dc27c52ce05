#pragma once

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

/// Files larger than this are not read.
inline constexpr long long kMaxFileBytes = 64LL * 1024 * 1024;

/// The switched-off map of the bytes of Claude Code's user file (strict JSON only).
OffMap byPath(std::string_view claudeJSON);

/// The switched-off map of the file at the path, re-read only when its modification time or
/// size changed since the last call for the same path. Empty when it cannot be read.
OffMap byPathOfFile(const std::string& path);

/// Server name to the display names of its projects, the account's connectors left out.
std::map<std::string, std::vector<std::string>> projects(const OffMap& byPath);

/// Short names of project paths: the last component, or "parent/last" where the last component
/// alone is ambiguous; sorted.
std::vector<std::string> displayNames(const std::vector<std::string>& paths);

/// "Off in one project: a", "Off in 2 projects: a, b", "Off in 5 projects"; nothing for none.
std::optional<std::string> note(const std::vector<std::string>& names);

} // namespace torvik::ClaudeProjectOff
