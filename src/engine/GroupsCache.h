#pragma once

#include "engine/ConfigFacts.h"
#include "engine/ServerGrouping.h"

#include <optional>
#include <vector>

namespace torvik {

/// The engine's last grouping, read many times per redraw and rebuilt only after one of its
/// inputs changed. Lives on the main thread beside the fields it groups.
class GroupsCache {
public:
  explicit GroupsCache(GroupingServices services) : m_services(std::move(services)) {}

  /// The groups of the inputs: the cached ones when nothing was invalidated since they were
  /// built, else built now (reusing the per-config texts of the last build) and kept.
  const std::vector<ServerGroup>& groups(const std::vector<ServerSnapshot>& servers,
                                         const ServerGrouping::Acknowledged& acknowledged,
                                         const SessionDropsByName& sessionDrops);
  /// Forgets the cached groups; the next read rebuilds them. Call after every write of the
  /// servers or the acknowledged differences and after every change of the session drops.
  void invalidate() { m_groups.reset(); }
  /// True while cached groups are kept.
  bool isFilled() const { return m_groups.has_value(); }

private:
  GroupingServices m_services;
  ConfigFactsMemo m_memo;
  std::optional<std::vector<ServerGroup>> m_groups;
};

} // namespace torvik
