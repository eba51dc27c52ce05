#pragma once

#include "masking/KnownSet.h"
#include "model/ServerGroup.h"
#include "model/ServerSnapshot.h"
#include "platform/Date.h"
#include "status/AgentAsk.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// The secret values of every entry of a server (names compared normalized), with which the texts
/// of an ask about it are masked; nothing when no entry has that name.
std::optional<std::vector<std::string>> knownSecrets(const std::vector<ServerSnapshot>& servers,
                                                     std::string_view server);

/// The values an ask about a server is masked with, once it can be: nothing while the computer's
/// known values are built again for entries read anew, or while the server's entries may not be
/// read yet; no values for a server that the first check found nowhere.
std::optional<std::vector<std::string>> secretsOnceKnown(const std::vector<ServerSnapshot>& servers,
                                                         std::string_view server,
                                                         bool knownSetIsCurrent,
                                                         bool firstPassDone);

/// The names of the tools the server lists (names compared normalized): names, which the texts of
/// an ask about it show as they are, though a token's shape is common in them.
std::vector<std::string> toolNames(const std::vector<ServerGroup>& groups, std::string_view server);

/// The ask's reason as the user reads it: in curly quotes, with the computer's known values (when
/// given), the asked server's and every secret shape masked. An agent may quote what the server's
/// entry keeps secret, or any other server's. The server's `tools` it names show as they are.
std::string quotedReason(const AgentAsk& ask,
                         const std::vector<std::string>& known,
                         const SecretMask::KnownSet* computer = nullptr,
                         const std::vector<std::string>& tools = {});

} // namespace torvik::AskText
