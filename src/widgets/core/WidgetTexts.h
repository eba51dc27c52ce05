#pragma once

#include "platform/Date.h"
#include "status/TorvikWidgetSnapshot.h"

#include <string>
#include <unicode/timezone.h>

/// The words the three widgets share, in English with plain decimal counts.
namespace torvik::WidgetTexts {

/// The empty state's two lines.
inline constexpr const char* kEmptyTitle = "torvik";
inline constexpr const char* kEmptyMessage = "Open torvik to start checking.";

/// "48 servers", "1 server", "0 servers".
std::string serverCount(int64_t servers);
/// "48 servers", "46 in use" or "46 in use · 12 tools off".
std::string inUseLine(const TorvikWidgetSnapshot& snapshot);
/// An agent's servers: "14", or "9/12" when 3 of 12 are turned off.
std::string countWords(const TorvikWidgetSnapshot::Agent& agent);
/// "1 needs attention", "2 need attention", "0 need attention".
std::string needAttention(int64_t problems);
/// "Checking…", "All fine", "1 needs you" or "3 need you".
std::string countedHeadline(const TorvikWidgetSnapshot& snapshot);
/// Under a ring that already shows the count: "Checking…", "All fine", "needs you", "need you".
std::string shortHeadline(const TorvikWidgetSnapshot& snapshot);
/// How fresh the snapshot is: "checked 3 min ago" while fresh, "Not updated since 14:05" (the
/// clock time of `generated` in `zone`) once stale.
std::string checkedAt(Date generated, bool stale, Date now, const icu::TimeZone& zone);

} // namespace torvik::WidgetTexts
