#pragma once

#include "model/ServerGroup.h"

#include <optional>
#include <string>
#include <string_view>

/// How a server row draws its group: the badge, the reason line's colour, the "Check again"
/// hover button, the counts' "No tools" and the agents named in the counts' help.
namespace torvik::ServerRowLook {

/// The badge's state name: "needsApp" for a group waiting for a variable or signed in by its
/// agent, none for a healthy group, else the group's state.
std::optional<std::string> badge(const ServerGroup& group);

/// The group needs a look: broken; degraded unless quiet (a variable or the agent's sign-in);
/// healthy with differing setups or lost sessions. Shows the hover button and "Ask an Agent".
bool isTrouble(const ServerGroup& group);

/// The palette role of the reason line: "textSecondary", "warnText", "badText" or "textTertiary".
std::string_view noteRole(const ServerGroup& group);

/// The palette role of an agent's server note, chosen by the server's own state.
std::string_view agentNoteRole(HealthState state);

/// Broken and listing no tools: the counts say "No tools".
bool noTools(const ServerGroup& group);

/// "Used by Claude Code, Cursor"; none for a group without agents.
std::optional<std::string> usedBy(const ServerGroup& group);

/// The counts' help: "No tools: it never answered" or the counts' own help, then the extra
/// line; empty parts dropped, the rest on separate lines.
std::string countsHelp(bool noTools, std::string_view help, const std::optional<std::string>& extra);

/// The text trimmed of spaces and tabs at both ends, line breaks kept.
std::string trimSpaces(std::string_view text);

} // namespace torvik::ServerRowLook
