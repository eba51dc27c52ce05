#pragma once

#include <cstdint>
#include <optional>

namespace torvik {

/// Calls of one tool in the usage window, summed over all agents.
struct ToolUsage {
  int64_t calls = 0;
  /// The latest day index with a call, over all stored days whatever the window.
  std::optional<int64_t> lastDay;

  bool operator==(const ToolUsage&) const = default;
};

} // namespace torvik
