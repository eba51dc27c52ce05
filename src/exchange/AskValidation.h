#pragma once

#include "model/ServerGroup.h"
#include "status/AgentAsk.h"

#include <string>
#include <variant>
#include <vector>

/// Looks at an agent's ask once more before anything is planned for it. Whether the ask still
/// makes sense (the server is there, the tool hidden or not) is for the plan to say: a plan with
/// nothing in it completes the ask. Here only what no plan may be made from is turned away.
namespace torvik::AskValidation {

/// The ask may be planned, under this server name: the group's own spelling while the engine
/// has a server of that name, else the ask's (whose plan then finds no entry to change).
struct Valid {
  std::string groupName;
  bool operator==(const Valid&) const = default;
};
/// No plan can be made from the ask as it stands; the sentence says why, for the user.
struct Invalid {
  std::string reason;
  bool operator==(const Invalid&) const = default;
};
using Result = std::variant<Valid, Invalid>;

/// Invalid when a field holds a control character or a line or paragraph separator, or when an
/// ask about a tool names none: a request file is outside input, and such names would reach the
/// agents' config files. Group names are compared normalized.
Result check(const AgentAsk& ask, const std::vector<ServerGroup>& groups);

} // namespace torvik::AskValidation
