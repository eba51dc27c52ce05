#pragma once

#include "platform/Date.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace torvik {

/// One MCP tool call found in an agent's history.
struct UsageEvent {
  /// The agent label the call is counted under.
  std::string agent;
  /// The server's name as the history spells it (the store normalizes it).
  std::string server;
  /// When the call was made.
  Date date;
  /// The tool's name, when the history tells it.
  std::optional<std::string> tool;

  bool operator==(const UsageEvent&) const = default;
};

/// A call's time in whole milliseconds since 1970 (the floor). A Date counts nanoseconds in 64
/// bits, so every event time fits.
inline int64_t usageMillis(Date date) {
  return std::chrono::floor<std::chrono::milliseconds>(date).time_since_epoch().count();
}

} // namespace torvik
