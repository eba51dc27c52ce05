#pragma once

#include "platform/Loop.h"
#include "platform/MonotonicClock.h"
#include "platform/WakeAlarm.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace torvik {

/// A one-shot timer whose delay is measured on a continuous clock (CLOCK_BOOTTIME in the
/// application), so that time the computer spent suspended counts towards it.
///
/// The loop's timers run on a clock that stops while the computer sleeps: alone, they would wait
/// out the rest of the delay again after a resume. So the loop timer is armed for at most
/// kRecheck at a time and the due time is compared with the continuous clock each time it fires;
/// a wake alarm, when given, wakes the loop right at the due time, also straight after a resume.
/// Either way the timer fires once the continuous clock has passed the due time, never before.
/// Main loop thread only.
class ContinuousTimer final {
public:
  /// Reads the continuous clock.
  using Now = std::function<MonotonicClock::Duration()>;

  /// How long the loop timer waits at most before the due time is looked at again.
  static constexpr std::chrono::milliseconds kRecheck{60'000};

  /// The loop and the alarm (none: rechecks alone) must outlive the timer.
  ContinuousTimer(Loop& loop, Now now, WakeAlarm* alarm = nullptr);
  ~ContinuousTimer();
  ContinuousTimer(const ContinuousTimer&) = delete;
  ContinuousTimer& operator=(const ContinuousTimer&) = delete;

  /// Runs `fire` once `delay` has passed on the continuous clock; replaces a waiting start.
  void start(std::chrono::milliseconds delay, std::function<void()> fire);
  /// Nothing fires until the next start.
  void cancel();
  /// A start waits to fire.
  bool isWaiting() const { return m_due.has_value(); }
  /// Looks at the continuous clock now: fires when the due time has passed, else waits on.
  void recheck();

private:
  void arm(MonotonicClock::Duration now);

  Loop& m_loop;
  const Now m_now;
  WakeAlarm* const m_alarm;
  std::optional<MonotonicClock::Duration> m_due;
  std::function<void()> m_fire;
  std::optional<Loop::TimerId> m_timer;
  std::shared_ptr<char> m_alive = std::make_shared<char>(); ///< loop callbacks check it is still there
};

} // namespace torvik
