/*
 * Answers how often servers and tools were called, from buckets already in memory. Each query
 * returns nullopt when it has nothing to go on; otherwise it normalizes the server name, as the
 * refresh does for its keys, and leaves the adding up to UsageCounts.
 */
#include "model/NormalizedName.h"
#include "usage/UsageCounts.h"
#include "usage/UsageStore.h"

#include <algorithm>

namespace torvik {

int64_t UsageStore::today(Date now) const {
  return dayIndex(now, *m_zone());
}

bool UsageStore::hasReader(std::string_view agent) const {
  return std::any_of(m_readers.begin(), m_readers.end(),
                     [&](const auto& reader) { return reader->agent() == agent; });
}

std::optional<int64_t> UsageStore::count(std::string_view agent,
                                         std::string_view server,
                                         UsageWindow window,
                                         std::optional<std::string_view> recordedAs,
                                         Date now) const {
  // Without a reader for the agent its calls are unknown, which nullopt says; zero is kept for a
  // known agent with no bucket for this server.
  if (!hasReader(agent) || !m_hasCounts) {
    return std::nullopt;
  }
  // recordedAs changes only the key looked up; the reader check above still goes by agent.
  const auto found =
      m_buckets.find(BucketKey{std::string(recordedAs.value_or(agent)), normalizedName(server)});
  return found == m_buckets.end() ? 0 : UsageCounts::sum(found->second, window, today(now));
}

std::optional<int64_t> UsageStore::count(std::string_view server,
                                         const std::vector<std::string>& agents,
                                         UsageWindow window,
                                         Date now) const {
  if (!m_hasCounts || window == UsageWindow::off) {
    return std::nullopt;
  }
  // One agent with a reader is enough. The list only decides whether there is an answer:
  // serverCalls is not given it.
  if (std::none_of(agents.begin(), agents.end(),
                   [&](const std::string& agent) { return hasReader(agent); })) {
    return std::nullopt;
  }
  return UsageCounts::serverCalls(m_buckets, normalizedName(server), window, today(now));
}

std::optional<std::map<std::string, ToolUsage>>
UsageStore::toolUsage(std::string_view server, UsageWindow window, Date now) const {
  if (!m_hasCounts || window == UsageWindow::off) {
    return std::nullopt;
  }
  return UsageCounts::toolUsage(m_toolBuckets, normalizedName(server), window, today(now));
}

} // namespace torvik
