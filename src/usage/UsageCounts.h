#pragma once

#include "model/ToolUsage.h"
#include "model/UsageWindow.h"
#include "usage/UsageBuckets.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace torvik::UsageCounts {

/// Whether a day counts in the window that ends today. There is no upper bound: a day after
/// today (a clock or time-zone change) counts in every window but off.
bool inWindow(int64_t day, UsageWindow window, int64_t today);

/// The calls of the days inside the window.
int64_t sum(const DayCounts& days, UsageWindow window, int64_t today);

/// The calls to one server (a normalized name) by every agent, inside the window.
int64_t serverCalls(const Buckets& buckets, std::string_view server, UsageWindow window, int64_t today);

/// Per normalized tool name of one server (a normalized name): the calls inside the window over
/// all agents, and the last day with a call whatever the window. A tool called only before the
/// window is listed with 0 calls; a tool never called is not listed.
std::map<std::string, ToolUsage>
toolUsage(const ToolBuckets& toolBuckets, std::string_view server, UsageWindow window, int64_t today);

} // namespace torvik::UsageCounts
