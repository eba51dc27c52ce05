#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>

namespace torvik {

/// A duration for ppoll and nanosleep; negative ones count as zero.
inline timespec toTimespec(std::chrono::nanoseconds duration) {
  duration = std::max(duration, std::chrono::nanoseconds::zero());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

} // namespace torvik
