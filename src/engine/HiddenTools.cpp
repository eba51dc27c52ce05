/*
 * Works out which of a server's tools its config entries hide and adds the numbers up, from the
 * arguments alone and with no state kept. A lookup by name goes through group(), and the count by
 * name hands the group it finds to the count that does the work. inUse() calls that second count
 * directly for each group it lets through.
 */
#include "engine/HiddenTools.h"

#include "engine/ServerGrouping.h"
#include "model/NormalizedName.h"

#include <algorithm>

namespace torvik::HiddenTools {

// The result points into the caller's vector, so it is good only while that vector lives and is
// not changed.
const ServerGroup* group(const std::vector<ServerGroup>& groups, std::string_view name) {
  const std::string key = normalizedName(name);
  const auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const ServerGroup& each) { return normalizedName(each.name) == key; });
  return found == groups.end() ? nullptr : &*found;
}

std::vector<std::string> toolNames(const std::vector<ServerGroup>& groups, std::string_view name) {
  std::vector<std::string> names;
  if (const ServerGroup* found = group(groups, name)) {
    for (const MCPToolInfo& tool : found->tools) {
      names.push_back(tool.name);
    }
  }
  return names;
}

int count(const std::vector<ServerGroup>& groups,
          const ByConfig& hidden,
          std::string_view name,
          const std::optional<std::set<std::string>>& configIDs) {
  const ServerGroup* found = group(groups, name);
  return found == nullptr ? 0 : count(*found, hidden, configIDs);
}

int count(const ServerGroup& found,
          const ByConfig& hidden,
          const std::optional<std::set<std::string>>& configIDs) {
  std::vector<std::string> ids;
  // A set that is given but empty considers no entry and ends in 0; it does not fall back to the
  // group's sources.
  if (configIDs) {
    ids.assign(configIDs->begin(), configIDs->end());
  } else {
    for (const GroupSource& source : found.sources) {
      ids.push_back(source.configID);
    }
  }
  std::vector<const std::set<std::string>*> lists;
  for (const std::string& id : ids) {
    if (const auto list = hidden.find(id); list != hidden.end()) {
      lists.push_back(&list->second);
    }
  }
  // all_of is true over an empty range, so without this return a server with no lists would count
  // every tool as hidden.
  if (lists.empty()) {
    return 0;
  }
  // A tool still offered by one entry with a list is not hidden from the user's point of view.
  return static_cast<int>(std::count_if(found.tools.begin(), found.tools.end(), [&](const MCPToolInfo& tool) {
    // With tools a, b, c and the lists {a, b} and {b, x}, only b counts: a is missing from the
    // second list, and x is not one of the group's tools.
    return std::all_of(lists.begin(), lists.end(),
                       [&](const std::set<std::string>* list) { return list->contains(tool.name); });
  }));
}

int inUse(const std::vector<ServerGroup>& groups,
          const ByConfig& hidden,
          const std::set<std::string>& hiddenNames) {
  int total = 0;
  // Each group is its own name's only group, so it is counted as it is, not looked up again.
  for (const ServerGroup& each : groups) {
    if (each.state != HealthState::off && !ServerGrouping::isHidden(each, hiddenNames)) {
      total += count(each, hidden, std::nullopt);
    }
  }
  return total;
}

} // namespace torvik::HiddenTools
