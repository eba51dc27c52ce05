#pragma once

#include "model/ServerGroup.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// What the engine derives from the tools each config entry hides: a server's tool names, and the
/// counts of hidden tools that server rows, agent rows, the overview and the widgets show. Pure.
namespace torvik::HiddenTools {

/// Config id to the tool names that entry hides; an entry whose hidden tools cannot be read (or
/// whose agent keeps none) has no key.
using ByConfig = std::map<std::string, std::set<std::string>>;

/// The first group whose name has the same normalized name; null when there is none.
const ServerGroup* group(const std::vector<ServerGroup>& groups, std::string_view name);

/// The names of the server's tools, in the group's order; empty when there is no such server.
std::vector<std::string> toolNames(const std::vector<ServerGroup>& groups, std::string_view name);

/// How many of the server's tools are hidden in every considered entry that keeps a list of
/// hidden tools: `configIDs` when given, else every source of the group. Entries without a list
/// take no part; with none at all the count is 0.
int count(const std::vector<ServerGroup>& groups,
          const ByConfig& hidden,
          std::string_view name,
          const std::optional<std::set<std::string>>& configIDs);
/// The same for a server found already.
int count(const ServerGroup& group,
          const ByConfig& hidden,
          const std::optional<std::set<std::string>>& configIDs);

/// The counts of every visible server (the user's hidden marks, `hiddenNames`, leave a broken
/// server visible) that is not turned off everywhere, added up.
int inUse(const std::vector<ServerGroup>& groups,
          const ByConfig& hidden,
          const std::set<std::string>& hiddenNames);

} // namespace torvik::HiddenTools
