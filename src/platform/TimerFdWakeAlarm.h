#pragma once

#include "platform/Loop.h"
#include "platform/UniqueFd.h"
#include "platform/WakeAlarm.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace torvik {

/// The wake alarm over a timerfd on CLOCK_BOOTTIME: the kernel ends the wait at the moment, or
/// at the resume that passed it. One thread sleeps in poll() on it, so waiting costs nothing;
/// the wake is handed to the loop.
class TimerFdWakeAlarm final : public WakeAlarm {
public:
  /// Starts the thread. The loop must outlive the alarm.
  explicit TimerFdWakeAlarm(Loop& loop);
  /// Stops and joins the thread; a wake still on its way to the loop is dropped.
  ~TimerFdWakeAlarm() override;
  TimerFdWakeAlarm(const TimerFdWakeAlarm&) = delete;
  TimerFdWakeAlarm& operator=(const TimerFdWakeAlarm&) = delete;

  /// False when the kernel gave no timer: then nobody is ever woken.
  bool isWorking() const { return m_thread.joinable(); }

  void wakeAt(MonotonicClock::Duration moment, std::function<void()> wake) override;
  void cancel() override;

  /// How long until the alarm rings, as the kernel keeps it; nothing while it is not set.
  std::optional<MonotonicClock::Duration> timeLeft() const;

private:
  /// What the thread and the loop share: the wake of the current moment and its generation,
  /// so a wake that fired for an earlier moment is dropped.
  struct Shared {
    std::mutex mutex;
    std::function<void()> wake;
    uint64_t generation = 0;
  };

  void run();
  /// Arms (or with 0 disarms) the timer; called with the shared lock held.
  void setMoment(MonotonicClock::Duration moment);

  Loop& m_loop;
  UniqueFd m_timer;
  UniqueFd m_stop;
  const std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
  std::thread m_thread; ///< last: started once everything above exists
};

} // namespace torvik
