#pragma once

#include "platform/Date.h"
#include "status/TorvikWidgetSnapshot.h"

#include <chrono>
#include <memory>
#include <optional>
#include <unicode/timezone.h>

namespace torvik::test {

/// A moment the widget tests count from.
inline Date widgetEpoch() {
  return dateFromSecondsSince1970(1'780'000'000);
}

/// A plain snapshot generated at `generated`, checked every `interval` seconds.
inline TorvikWidgetSnapshot widgetSnapshotAt(Date generated, std::optional<int64_t> interval = 300) {
  TorvikWidgetSnapshot s;
  s.generated = generated;
  s.firstCheckDone = true;
  s.totalServers = 3;
  s.fineCount = 3;
  s.inUse = 3;
  s.checkEverySeconds = interval;
  s.agents = {{"Cursor", "agent-cursor", 3, 0, 3, std::nullopt, std::nullopt}};
  s.agentCount = 1;
  return s;
}

/// UTC, so clock times read the same on every machine.
inline std::unique_ptr<icu::TimeZone> widgetTestZone() {
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC"));
}

} // namespace torvik::test
