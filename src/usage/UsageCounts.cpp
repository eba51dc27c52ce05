/*
 * Adds up recorded calls over a window of days, merging the agents. Server and tool totals both go
 * through sum(), which asks inWindow() about each day, so they share one idea of the window.
 * Additions stop at the integer limits.
 */
#include "usage/UsageCounts.h"

namespace torvik::UsageCounts {

namespace {

// The window's first day; today is a day index of a real date, far from the integer limits.
int64_t firstDay(UsageWindow window, int64_t today) {
  // Today is one of the days: with today 100, seven days begin at 94 and thirty at 71.
  return window == UsageWindow::sevenDays ? today - 6 : today - 29;
}

} // namespace

bool inWindow(int64_t day, UsageWindow window, int64_t today) {
  switch (window) {
  case UsageWindow::off:
    return false;
  case UsageWindow::allTime:
    return true;
  case UsageWindow::sevenDays:
  case UsageWindow::thirtyDays:
    // Only the lower end is tested, so a day after today counts too.
    return day >= firstDay(window, today);
  }
  return false;
}

int64_t sum(const DayCounts& days, UsageWindow window, int64_t today) {
  int64_t total = 0;
  for (const auto& [day, count] : days) {
    if (inWindow(day, window, today)) {
      total = saturatingAdd(total, count);
    }
  }
  return total;
}

int64_t serverCalls(const Buckets& buckets, std::string_view server, UsageWindow window, int64_t today) {
  int64_t total = 0;
  for (const auto& [key, days] : buckets) {
    if (key.server == server) {
      total = saturatingAdd(total, sum(days, window, today));
    }
  }
  return total;
}

std::map<std::string, ToolUsage>
toolUsage(const ToolBuckets& toolBuckets, std::string_view server, UsageWindow window, int64_t today) {
  std::map<std::string, ToolUsage> usage;
  for (const auto& [key, days] : toolBuckets) {
    if (key.server != server) {
      continue;
    }
    // The entry is made before the days are looked at, so a tool without calls in the window is
    // still listed.
    ToolUsage& entry = usage[key.tool];
    entry.calls = saturatingAdd(entry.calls, sum(days, window, today));
    for (const auto& [day, count] : days) {
      // The last day ignores the window; the comparison is needed because several agents can hold
      // days for the same tool.
      if (count >= 1 && (!entry.lastDay || *entry.lastDay < day)) {
        entry.lastDay = day;
      }
    }
  }
  return usage;
}

} // namespace torvik::UsageCounts
