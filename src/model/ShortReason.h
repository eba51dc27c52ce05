#pragma once

#include "model/DiffNote.h"
#include "model/HealthState.h"
#include "model/ServerGroup.h"
#include "model/SessionDrop.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The one-line reason shown wherever only one short line fits: under a server row, in the
/// per-agent sections and as a server's reason in the status file. Long failure texts are
/// shortened by a fixed table of prefixes.
namespace torvik::ShortReason {

/// The most characters (user-perceived) a clipped line keeps before its "…".
inline constexpr std::size_t kClipLength = 60;

/// The short line for a group, or none when there is nothing to say.
std::optional<std::string> line(const ServerGroup& group);
/// The short wording of a failure text of a server in the given state.
std::string from(std::string_view reason, HealthState state);
/// "Lost in N open Claude Code session(s): run /mcp there".
std::string sessionDropLine(const std::vector<SessionDrop>& drops);
/// The line about agents whose setups differ.
std::string differs(const std::vector<DiffNote>& notes);
/// "Off in …" for a server turned off in some agents; none when it is off in none, or in all.
std::optional<std::string> offNote(const ServerGroup& group);
/// The first non-empty line of the text, trimmed, cut to 60 characters plus "…" when longer.
std::string clip(std::string_view text);

} // namespace torvik::ShortReason
