#pragma once

#include "engine/ConfigFacts.h"
#include "model/AggregateState.h"
#include "model/HealthState.h"
#include "model/ServerGroup.h"
#include "model/ServerSnapshot.h"
#include "model/SessionDrop.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// Turns the engine's snapshots (one per declaration) into servers as the user thinks of them:
/// one group per normalized name, with a folded state, masked issues, per-agent sources, the
/// "set up differently" findings and the servers lost in open sessions; and the tray icon's
/// state over the groups. Pure; may run on any thread.
namespace torvik::ServerGrouping {

/// The user's marks on differing setups: normalized name to acknowledgement record.
using Acknowledged = std::map<std::string, std::vector<std::string>>;

/// One group per normalized name, sorted by state precedence and then by name (localized,
/// case-insensitive). With a memo, per-config texts computed by an earlier build are reused.
std::vector<ServerGroup> groupByName(const std::vector<ServerSnapshot>& snapshots,
                                     const Acknowledged& acknowledged,
                                     const SessionDropsByName& sessionDrops,
                                     const GroupingServices& services,
                                     ConfigFactsMemo* memo = nullptr);

// The steps of groupByName, for a cache that builds again only the groups whose snapshots changed.

/// The snapshots of one server name.
struct Bucket {
  std::string key;                  ///< the normalized name
  std::vector<std::size_t> members; ///< indices into the snapshots, in order
};
/// The snapshots sorted into buckets, in the order each name first appears. The memo's facts are
/// brought up to date, and those of configs no longer present forgotten.
std::vector<Bucket> bucketsOf(const std::vector<ServerSnapshot>& snapshots,
                              const GroupingServices& services,
                              ConfigFactsMemo& memo);
/// The group of one bucket, with the facts the memo remembers of its configs.
ServerGroup buildGroup(const Bucket& bucket,
                       const std::vector<ServerSnapshot>& snapshots,
                       const Acknowledged& acknowledged,
                       const SessionDropsByName& sessionDrops,
                       const GroupingServices& services,
                       ConfigFactsMemo& memo);

/// Where a group stands among the groups: by state precedence, then by name (localized,
/// case-insensitive), then by where its name first appears. Made once per group, so that sorting
/// compares bytes instead of collating names again.
struct GroupOrder {
  int precedence = 0;
  std::string nameKey;   ///< Unicode::localizedCaseInsensitiveSortKey of the name
  std::size_t first = 0; ///< the group's bucket index

  static GroupOrder of(const ServerGroup& group, std::size_t first);
  /// True when the group of this order comes before the other's.
  bool before(const GroupOrder& other) const;
};
/// Sorts the groups by their orders, moving each order along with its group.
void sortGroups(std::vector<ServerGroup>& groups, std::vector<GroupOrder>& orders);

/// The name a group shows: the most common exact name; among equals an all-lower-case one, then
/// the smallest in code point order. Empty for no snapshots.
std::string representativeName(const std::vector<ServerSnapshot>& snapshots);

/// How much a state weighs when states are folded and groups ordered: broken highest, then
/// degraded, unknown, healthy, needsApp, selfManaged, paused, off.
int precedence(HealthState state);
/// The state of highest precedence; unknown for none.
HealthState aggregateState(const std::vector<HealthState>& states);

/// Groups split by the hidden marks (normalized names); a broken group is never hidden.
struct Partition {
  std::vector<ServerGroup> visible;
  std::vector<ServerGroup> hidden;
};
Partition partition(const std::vector<ServerGroup>& groups, const std::set<std::string>& hidden);
/// Whether the hidden marks (normalized names) hide the group; a broken group is never hidden.
bool isHidden(const ServerGroup& group, const std::set<std::string>& hidden);

/// The icon's state over group states: unchecked and waiting groups count as healthy; a healthy
/// fold turns to attention when some setup differs or a session lost a server.
AggregateState iconState(const std::vector<HealthState>& states, bool anyDiffers);
/// The tray icon's state over the visible groups. A degraded group that is quiet (signed in by
/// its agent, or waiting for a variable without needing a sign-in) counts as healthy.
AggregateState aggregate(const std::vector<ServerGroup>& groups, const std::set<std::string>& hidden);

/// The logo image name of an agent label for the widgets, through its display name when the
/// label carries one; none when no logo fits.
std::optional<std::string> widgetLogo(std::string_view label);

/// The installed agents that declare no server, in their own order.
std::vector<std::string> serverlessAgents(const std::vector<ServerGroup>& groups,
                                          const std::vector<std::string>& installedEmptyAgents);
/// The same without the agents listed only in the settings window when they have no server.
std::vector<std::string> serverlessAgentsOnPanel(const std::vector<ServerGroup>& groups,
                                                 const std::vector<std::string>& installedEmptyAgents);

} // namespace torvik::ServerGrouping
