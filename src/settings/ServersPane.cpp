/*
 * Builds what the Servers tab displays from the groups and the two sets of marks passed in. The
 * functions keep no state and depend on their arguments alone. rows() follows the order it is
 * given, so a caller that wants the list by name passes it through sorted() first. Marks are
 * looked up by normalized name, while the rows carry the name as the group has it.
 */
#include "settings/ServersPane.h"

#include "model/HealthMark.h"
#include "model/NormalizedName.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace torvik::ServersPane {

std::vector<ServerGroup> sorted(std::vector<ServerGroup> groups) {
  std::stable_sort(groups.begin(), groups.end(), [](const ServerGroup& a, const ServerGroup& b) {
    return Unicode::localizedStandardCompare(a.name, b.name) < 0;
  });
  return groups;
}

std::vector<Row> rows(const std::vector<ServerGroup>& groups,
                      const std::set<std::string>& pinned,
                      const std::set<std::string>& hidden) {
  std::vector<Row> rows;
  rows.reserve(groups.size());
  for (const ServerGroup& group : groups) {
    Row row;
    row.name = group.name;
    // A server its agent signs in or fills a variable for is not checked here: it waits on the
    // agent, as one that needs its app does.
    row.markState = group.needsVariable() || group.signedInByAgent() ? HealthState::needsApp : group.state;
    row.markWord = HealthMark::word(group);
    // Taken from the hidden set alone, whereas visibility lets pinned win: a name in both sets
    // gives a dimmed row whose choice reads pinned.
    row.hidden = hidden.contains(normalizedName(group.name));
    if (const auto tools = group.tools.size(); tools > 0) {
      row.toolCount = std::to_string(tools) + (tools == 1 ? " tool" : " tools");
    }
    row.markedIntended = !group.acknowledgedDiffers.empty();
    row.visibility = ServerVisibilities::of(group.name, pinned, hidden);
    row.controlLabel = "Show " + group.name + " as";
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string emptyText(bool hasEngine, bool hasCompletedFirstPass) {
  // Tested first, since without an engine no first pass can be awaited and the "still looking"
  // text would stay forever.
  if (!hasEngine) {
    return "No servers yet.";
  }
  if (hasCompletedFirstPass) {
    return "No servers found. torvik read the config files of the agents it knows and the hidden folders and "
           "~/.config in your home folder.";
  }
  return "Still looking for servers\u2026";
}

std::string footer(const std::vector<ServerGroup>& groups,
                   const std::set<std::string>& pinned,
                   const std::set<std::string>& hidden) {
  int pinnedCount = 0;
  int hiddenCount = 0;
  // Counts marks over the groups, not the sizes of the sets, so a mark whose server is not in the
  // list is left out. A name in both sets adds to both counts.
  for (const ServerGroup& group : groups) {
    const std::string key = normalizedName(group.name);
    pinnedCount += pinned.contains(key) ? 1 : 0;
    hiddenCount += hidden.contains(key) ? 1 : 0;
  }
  return ServerVisibilities::summary(static_cast<int>(groups.size()), pinnedCount, hiddenCount);
}

} // namespace torvik::ServersPane
