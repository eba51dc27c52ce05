/*
 * Expands the demo's rows of call counts into single usage events, grouped by agent, and gives
 * each agent's list to a reader of its own. The readers never change after that: the cursor passed
 * in alone decides whether a read returns the events or nothing.
 */
#include "ui/app/DemoUsageReader.h"

#include "discovery/DemoUsage.h"

#include <map>
#include <memory>
#include <unicode/calendar.h>

namespace torvik {
namespace {

/// `days` calendar days before `now` in the local calendar; `now` when the date cannot be formed.
Date daysBefore(Date now, int days) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
  if (U_FAILURE(status)) {
    return now;
  }
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  calendar->setTime(static_cast<UDate>(millis), status);
  // Steps by calendar date rather than by 24-hour spans, so the local time of day holds across a
  // clock change. ICU calls do nothing once `status` holds a failure, so one check after the last
  // is enough.
  calendar->add(UCAL_DATE, -days, status);
  const UDate moved = calendar->getTime(status);
  if (U_FAILURE(status)) {
    return now;
  }
  return Date(
      std::chrono::duration_cast<Date::duration>(std::chrono::milliseconds(static_cast<int64_t>(moved))));
}

} // namespace

DemoUsageReader::DemoUsageReader(std::string agent, std::vector<UsageEvent> events)
    : m_agent(std::move(agent)), m_events(std::move(events)) {}

UsageReadResult DemoUsageReader::read(const UsageCursor& since, const KnownServers&) const {
  if (!since.values.empty()) {
    return {{}, since};
  }
  UsageCursor seeded;
  // Only the presence of an entry counts: `read` tests for an empty cursor, not for this key or
  // value.
  seeded.values["seeded"] = 1;
  return {m_events, seeded};
}

namespace DemoData {

UsageStore::Readers usageReaders(Date now) {
  const Date moments[] = {daysBefore(now, 2), daysBefore(now, 20), daysBefore(now, 55)};
  std::vector<std::string> agents;
  std::map<std::string, std::vector<UsageEvent>> events;
  for (const UsageCalls& row : usage()) {
    // Must come before `events[row.agent]`, which inserts the key. `agents` keeps the order of
    // first appearance, which the sorted map would lose.
    if (!events.count(row.agent)) {
      agents.push_back(row.agent);
    }
    auto& list = events[row.agent];
    // Same order as `moments`: counts of 2, 0 and 1 give two events dated 2 days back and one
    // dated 55.
    const int counts[] = {row.twoDaysAgo, row.twentyDaysAgo, row.fiftyFiveDaysAgo};
    for (int moment = 0; moment < 3; ++moment) {
      for (int call = 0; call < counts[moment]; ++call) {
        list.push_back({row.agent, row.server, moments[moment], std::nullopt});
      }
    }
  }
  UsageStore::Readers readers;
  for (const std::string& agent : agents) {
    readers.push_back(std::make_shared<DemoUsageReader>(agent, std::move(events[agent])));
  }
  return readers;
}

} // namespace DemoData
} // namespace torvik
