/*
 * Reads the kernel's boot-time clock and joins its seconds and nanoseconds into one duration.
 */
#include "platform/MonotonicClock.h"

#include <ctime>

namespace torvik {

MonotonicClock::Duration BootTimeClock::now() const {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace torvik
