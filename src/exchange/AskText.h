#pragma once

#include "platform/Date.h"
#include "status/AgentAsk.h"

#include <string>

/// The wording of an agent's ask where the user reads it: the ask window, the card and the
/// notification.
namespace torvik::AskText {

/// "<agent> asks to hide <tool> in <server>", "… show <tool> again in <server>", "… turn <server>
/// off"; without the server named: "… hide <tool>", "… turn this server off". A missing tool
/// reads "a tool".
std::string title(const AgentAsk& ask, bool namesServer);

/// "Asked 5 min ago · ends in 23 h if you don't answer": the time left until the ask's deadline
/// in whole hours, or in whole minutes (at least 1) under an hour.
std::string when(const AgentAsk& ask, Date now);

} // namespace torvik::AskText
