#include "engine/GroupsCache.h"

namespace torvik {

const std::vector<ServerGroup>& GroupsCache::groups(const std::vector<ServerSnapshot>& servers,
                                                    const ServerGrouping::Acknowledged& acknowledged,
                                                    const SessionDropsByName& sessionDrops) {
  if (!m_groups) {
    m_groups = ServerGrouping::groupByName(servers, acknowledged, sessionDrops, m_services, &m_memo);
  }
  return *m_groups;
}

} // namespace torvik
