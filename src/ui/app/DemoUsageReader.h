#pragma once

#include "platform/Date.h"
#include "usage/UsageReader.h"
#include "usage/UsageStore.h"

#include <string>
#include <vector>

namespace torvik {

/// A reader of demo mode: hands its made-up calls to a usage store once, then nothing more, so
/// counts never grow at later refreshes.
class DemoUsageReader final : public UsageReader {
public:
  DemoUsageReader(std::string agent, std::vector<UsageEvent> events);

  const std::string& agent() const override { return m_agent; }
  /// With a fresh cursor: every event and a cursor marked "seeded"; else nothing, cursor unchanged.
  UsageReadResult read(const UsageCursor& since, const KnownServers& knownServers) const override;

private:
  std::string m_agent;
  std::vector<UsageEvent> m_events;
};

namespace DemoData {

/// One reader per agent of the demo usage, with the calls dated 2, 20 and 55 calendar days
/// before `now` in the local time zone.
UsageStore::Readers usageReaders(Date now);

} // namespace DemoData
} // namespace torvik
