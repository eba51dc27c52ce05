/*
 * Keeps the groups of the last build and rebuilds only what a change requires. Reads go through
 * groups(), which builds everything when nothing is cached, only the dirty buckets when some are
 * marked, and otherwise returns the kept vector. Bucket indices stay fixed between full builds
 * while the groups are sorted, so m_orders and m_groupOfBucket translate between the two. Indices
 * given to serverChanged() refer to the servers list of the last full build, so a replaced list
 * needs invalidate() first.
 */
#include "engine/GroupsCache.h"

#include <utility>

namespace torvik {

const std::vector<ServerGroup>& GroupsCache::groups(const std::vector<ServerSnapshot>& servers,
                                                    const ServerGrouping::Acknowledged& acknowledged,
                                                    const SessionDropsByName& sessionDrops) {
  if (!m_groups) {
    buildAll(servers, acknowledged, sessionDrops);
  } else if (!m_dirty.empty()) {
    buildChanged(servers, acknowledged, sessionDrops);
  }
  return *m_groups;
}

const ServerGroup* GroupsCache::find(std::string_view key,
                                     const std::vector<ServerSnapshot>& servers,
                                     const ServerGrouping::Acknowledged& acknowledged,
                                     const SessionDropsByName& sessionDrops) {
  // Must come before the lookup, because invalidate() leaves m_bucketOfKey as it was. The returned
  // pointer leads into the cached vector, so don't keep it across a later rebuild.
  const std::vector<ServerGroup>& all = groups(servers, acknowledged, sessionDrops);
  const auto bucket = m_bucketOfKey.find(std::string(key));
  return bucket == m_bucketOfKey.end() ? nullptr : &all[m_groupOfBucket[bucket->second]];
}

void GroupsCache::setKnownSet(std::shared_ptr<const SecretMask::KnownSet> known) {
  m_memo.setKnownSet(std::move(known));
  invalidate();
}

void GroupsCache::invalidate() {
  m_groups.reset();
  // Dirty entries are bucket numbers of the dropped build and mean nothing in the next one.
  m_dirty.clear();
}

void GroupsCache::serverChanged(std::size_t index) {
  if (!m_groups) {
    return; // everything is built on the next read anyway
  }
  if (index >= m_bucketOfServer.size()) {
    invalidate(); // not a snapshot of the last build: build them all
    return;
  }
  const std::size_t bucket = m_bucketOfServer[index];
  // Several results for one bucket between two reads cost one rebuild: the flag lets only the
  // first into m_dirty.
  if (!m_isDirty[bucket]) {
    m_isDirty[bucket] = true;
    m_dirty.push_back(bucket);
  }
}

void GroupsCache::buildAll(const std::vector<ServerSnapshot>& servers,
                           const ServerGrouping::Acknowledged& acknowledged,
                           const SessionDropsByName& sessionDrops) {
  m_buckets = ServerGrouping::bucketsOf(servers, m_services, m_memo);
  std::vector<ServerGroup> groups;
  groups.reserve(m_buckets.size());
  m_orders.clear();
  m_orders.reserve(m_buckets.size());
  m_bucketOfServer.assign(servers.size(), 0);
  m_bucketOfKey.clear();
  for (std::size_t bucket = 0; bucket < m_buckets.size(); ++bucket) {
    groups.push_back(ServerGrouping::buildGroup(m_buckets[bucket], servers, acknowledged, sessionDrops,
                                                m_services, m_memo));
    m_orders.push_back(ServerGrouping::GroupOrder::of(groups.back(), bucket));
    for (const std::size_t member : m_buckets[bucket].members) {
      m_bucketOfServer[member] = bucket;
    }
    m_bucketOfKey.emplace(m_buckets[bucket].key, bucket);
  }
  m_built += groups.size();
  m_groups = std::move(groups);
  m_dirty.clear();
  m_isDirty.assign(m_buckets.size(), false);
  sort();
}

void GroupsCache::buildChanged(const std::vector<ServerSnapshot>& servers,
                               const ServerGrouping::Acknowledged& acknowledged,
                               const SessionDropsByName& sessionDrops) {
  bool moved = false;
  for (const std::size_t bucket : m_dirty) {
    m_isDirty[bucket] = false;
    // Positions hold for the whole loop because sorting waits until it ends.
    const std::size_t at = m_groupOfBucket[bucket];
    ServerGroup group = ServerGrouping::buildGroup(m_buckets[bucket], servers, acknowledged, sessionDrops,
                                                   m_services, m_memo);
    ++m_built;
    ServerGrouping::GroupOrder& order = m_orders[at];
    // Only a new name or another state precedence triggers a sort; any other change replaces the
    // group in place.
    if (group.name != (*m_groups)[at].name) {
      order = ServerGrouping::GroupOrder::of(group, bucket);
      moved = true;
    } else if (const int precedence = ServerGrouping::precedence(group.state);
               precedence != order.precedence) {
      order.precedence = precedence;
      moved = true;
    }
    (*m_groups)[at] = std::move(group);
  }
  m_dirty.clear();
  if (moved) {
    sort();
  }
}

void GroupsCache::sort() {
  ServerGrouping::sortGroups(*m_groups, m_orders);
  m_groupOfBucket.assign(m_buckets.size(), 0);
  for (std::size_t at = 0; at < m_orders.size(); ++at) {
    // Inverts the sorted order: if the groups now come from buckets 2, 0, 1, m_groupOfBucket
    // becomes 1, 2, 0. This relies on sortGroups() moving m_orders along with the groups.
    m_groupOfBucket[m_orders[at].first] = at;
  }
}

} // namespace torvik
