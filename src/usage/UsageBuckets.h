#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace torvik {

/// Calls per day index (days since 1970-01-01 in the local calendar).
using DayCounts = std::map<int64_t, int64_t>;

/// Calls of one agent to one server; the server is its normalized name.
struct BucketKey {
  std::string agent;
  std::string server;
  auto operator<=>(const BucketKey&) const = default;
};

/// Calls of one agent to one tool of one server; server and tool are normalized names.
struct ToolKey {
  std::string agent;
  std::string server;
  std::string tool;
  auto operator<=>(const ToolKey&) const = default;
};

using Buckets = std::map<BucketKey, DayCounts>;
using ToolBuckets = std::map<ToolKey, DayCounts>;

/// a + b, held at the integer limits instead of wrapping around: counts stay sane whatever a
/// damaged file held.
inline int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t total = 0;
  if (__builtin_add_overflow(a, b, &total)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return total;
}

/// Adds to a day's count.
inline void addCount(DayCounts& days, int64_t day, int64_t count) {
  int64_t& total = days[day];
  total = saturatingAdd(total, count);
}

} // namespace torvik
