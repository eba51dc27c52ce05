#pragma once

#include "engine/ConfigFacts.h"
#include "engine/ServerGrouping.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvik {

/// The engine's last grouping, read many times per redraw and built again only where its inputs
/// changed: after a probe result, only the group of the snapshot it changed. Lives on the main
/// thread beside the fields it groups.
class GroupsCache {
public:
  explicit GroupsCache(GroupingServices services) : m_services(std::move(services)) {}

  /// The groups of the inputs: the cached ones, with the groups of changed snapshots built again,
  /// or all of them built now after an invalidation (reusing the per-config texts of the last
  /// build), and kept.
  const std::vector<ServerGroup>& groups(const std::vector<ServerSnapshot>& servers,
                                         const ServerGrouping::Acknowledged& acknowledged,
                                         const SessionDropsByName& sessionDrops);
  /// The group of a normalized name in the groups of the inputs; null when there is none.
  const ServerGroup* find(std::string_view key,
                          const std::vector<ServerSnapshot>& servers,
                          const ServerGrouping::Acknowledged& acknowledged,
                          const SessionDropsByName& sessionDrops);
  /// Forgets the cached groups; the next read builds them all. Call after every write of the
  /// servers list or the acknowledged differences and after every change of the session drops.
  void invalidate();
  /// The computer's known values changed: every group and per-config text is built again.
  void setKnownSet(std::shared_ptr<const SecretMask::KnownSet> known);
  /// The snapshot at `index` changed in place, its config as before: the next read builds its
  /// group again, and only that one.
  void serverChanged(std::size_t index);
  /// True while cached groups are kept with nothing to build again.
  bool isFilled() const { return m_groups.has_value() && m_dirty.empty(); }
  /// How many groups were built since the cache was made: what the reads cost.
  uint64_t builtGroups() const { return m_built; }

private:
  void buildAll(const std::vector<ServerSnapshot>& servers,
                const ServerGrouping::Acknowledged& acknowledged,
                const SessionDropsByName& sessionDrops);
  void buildChanged(const std::vector<ServerSnapshot>& servers,
                    const ServerGrouping::Acknowledged& acknowledged,
                    const SessionDropsByName& sessionDrops);
  /// Sorts the groups and notes where each bucket's group went.
  void sort();

  GroupingServices m_services;
  ConfigFactsMemo m_memo;
  std::optional<std::vector<ServerGroup>> m_groups; ///< in order
  std::vector<ServerGrouping::GroupOrder> m_orders; ///< the order of each group, beside it
  std::vector<ServerGrouping::Bucket> m_buckets;    ///< in the order names first appear
  std::vector<std::size_t> m_groupOfBucket;         ///< where each bucket's group stands
  std::vector<std::size_t> m_bucketOfServer;        ///< the bucket of each snapshot
  std::unordered_map<std::string, std::size_t> m_bucketOfKey;
  std::vector<std::size_t> m_dirty; ///< buckets whose group is built again on the next read
  std::vector<bool> m_isDirty;      ///< by bucket
  uint64_t m_built = 0;
};

} // namespace torvik
