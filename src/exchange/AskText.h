#pragma once

#include "status/AgentAsk.h"

#include <string>

/// The wording of an agent's ask where the user reads it: the ask window, the card and the
/// notification.
namespace torvik::AskText {

/// "<agent> asks to hide <tool> in <server>", "… show <tool> again in <server>", "… turn <server>
/// off"; without the server named: "… hide <tool>", "… turn this server off". A missing tool
/// reads "a tool".
std::string title(const AgentAsk& ask, bool namesServer);

} // namespace torvik::AskText
