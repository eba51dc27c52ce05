#pragma once

#include <chrono>

namespace torvik {

/// A clock that never goes back, for time limits and measured durations.
class MonotonicClock {
public:
  using Duration = std::chrono::nanoseconds;
  virtual ~MonotonicClock() = default;
  /// Time since an arbitrary fixed point.
  virtual Duration now() const = 0;
};

/// CLOCK_BOOTTIME: keeps counting while the computer sleeps.
class BootTimeClock final : public MonotonicClock {
public:
  Duration now() const override;
};

} // namespace torvik
