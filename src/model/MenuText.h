#pragma once

#include "model/AgentSection.h"
#include "model/ServerGroup.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

/// The longer texts behind menu items: reports copied to the clipboard and the warning shown
/// before a config file is opened.
namespace torvik::MenuText {

/// Which intended-difference entry a server's context menu offers.
enum class IntendedItem { mark, unmark };

/// "Mark as Intended" or "Unmark as Intended".
std::string_view title(IntendedItem item);

/// `mark` when the group's setups differ, else `unmark` when differences were marked as intended,
/// else no entry.
std::optional<IntendedItem> intendedItem(const ServerGroup& group);

/// The report of one agent's failing servers ("Copy All Problems"); none when none fails.
/// `groups` maps a server name to its group.
std::optional<std::string> agentProblems(const AgentSection& section,
                                         const std::map<std::string, ServerGroup>& groups);

/// The warning shown before a config file is opened in an editor (`appName` absent: the
/// default app).
std::string openConfigDetails(std::string_view path, const std::optional<std::string>& appName);

/// A failing group's error report ("Copy Errors"); none for a quiet or working group.
std::optional<std::string> copyError(const ServerGroup& group);

} // namespace torvik::MenuText
