#pragma once

#include "exchange/StatusSnapshot.h"
#include "model/ServerGroup.h"
#include "status/AgentAsk.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

/// Checks an agent's ask again, against the engine's state now, before anything is planned for
/// it. The helper checked it against the status file when it was filed, but the request file is
/// outside input and the state may have moved on since, so the application trusts neither.
namespace torvik::AskValidation {

/// The ask may be planned: for this group, under the group's own name.
struct Valid {
  std::string groupName;
  bool operator==(const Valid&) const = default;
};
/// The ask cannot be carried out; the sentence says why (for the user, and the ask becomes "no").
struct Invalid {
  std::string reason;
  bool operator==(const Invalid&) const = default;
};
using Result = std::variant<Valid, Invalid>;

/// The group must exist (names compared normalized); a tool to hide must be in its tool list; a
/// tool to show must be hidden now by one of its declarations (`hidden`: per config id, the
/// tools it hides); no field may hold a control character or a line or paragraph separator.
Result check(const AgentAsk& ask,
             const std::vector<ServerGroup>& groups,
             const StatusSnapshot::HiddenByConfig& hidden);

} // namespace torvik::AskValidation
