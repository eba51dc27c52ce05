/*
 * Hands the panel's usage questions straight to the store behind m_store, adapting argument types
 * where the two sides differ. It keeps no counts of its own, so an absent result comes from the
 * store and passes through unchanged. The store is held by reference and has to outlive this
 * object.
 */
#include "panel/PanelUsage.h"

#include "usage/UsageStore.h"

namespace torvik {

std::optional<int64_t> StorePanelUsage::count(const std::string& server,
                                              const std::vector<std::string>& agents,
                                              UsageWindow window,
                                              Date now) const {
  return m_store.count(server, agents, window, now);
}

std::optional<int64_t> StorePanelUsage::count(const std::string& agent,
                                              const std::string& server,
                                              UsageWindow window,
                                              const std::optional<std::string>& recordedAs,
                                              Date now) const {
  // The view borrows the characters of recordedAs, which the caller keeps alive until this call
  // returns.
  return m_store.count(agent, server, window,
                       recordedAs ? std::optional<std::string_view>(*recordedAs) : std::nullopt, now);
}

std::optional<std::map<std::string, ToolUsage>>
StorePanelUsage::toolUsage(const std::string& server, UsageWindow window, Date now) const {
  return m_store.toolUsage(server, window, now);
}

void StorePanelUsage::usageWindowChanged(const std::set<std::string>& knownServers) {
  m_store.usageWindowChanged(KnownServers(knownServers.begin(), knownServers.end()));
}

} // namespace torvik
