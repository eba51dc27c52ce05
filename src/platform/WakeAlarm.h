#pragma once

#include "platform/MonotonicClock.h"

#include <functional>

namespace torvik {

/// Wakes the main loop at a moment of the continuous clock (CLOCK_BOOTTIME), also when the
/// computer was suspended through that moment: then right after the resume. The loop's own
/// timers cannot do this, as their clock stops while the computer sleeps.
class WakeAlarm {
public:
  virtual ~WakeAlarm() = default;
  /// Replaces the moment to wake at; `wake` runs on the loop's thread once it has passed.
  virtual void wakeAt(MonotonicClock::Duration moment, std::function<void()> wake) = 0;
  /// Wakes nobody until the next wakeAt; a wake already on its way to the loop is dropped.
  virtual void cancel() = 0;
};

} // namespace torvik
