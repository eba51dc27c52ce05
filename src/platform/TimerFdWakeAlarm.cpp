/*
 * Waits for one moment on a kernel timer and has the loop run a callback when it comes. wakeAt()
 * and cancel() replace the callback, raise the generation and set the timer under one lock. The
 * thread polls the timer, notes the generation under the same lock and posts a task to the loop.
 * That task runs the callback only if the generation is unchanged, so a newer moment, a cancel or
 * the destructor drops a wake already on its way.
 */
#include "platform/TimerFdWakeAlarm.h"

#include "platform/ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace torvik {

TimerFdWakeAlarm::TimerFdWakeAlarm(Loop& loop)
    : m_loop(loop), m_timer(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC)),
      m_stop(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (m_timer.valid() && m_stop.valid()) {
    m_thread = std::thread([this] { run(); });
  }
}

TimerFdWakeAlarm::~TimerFdWakeAlarm() {
  {
    // A posted task holds its own reference to the shared state, so it can run after the alarm is
    // gone and finds the generation raised. The lock is released before the join because the
    // thread takes it too.
    std::lock_guard lock(m_shared->mutex);
    m_shared->wake = nullptr;
    ++m_shared->generation;
  }
  if (m_thread.joinable()) {
    const uint64_t one = 1;
    while (::write(m_stop.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_thread.join();
  }
}

void TimerFdWakeAlarm::wakeAt(MonotonicClock::Duration moment, std::function<void()> wake) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->wake = std::move(wake);
  ++m_shared->generation;
  // A zero time would disarm the timer: a moment at or before the clock's start is long past.
  setMoment(std::max(moment, MonotonicClock::Duration(1)));
}

void TimerFdWakeAlarm::cancel() {
  std::lock_guard lock(m_shared->mutex);
  m_shared->wake = nullptr;
  ++m_shared->generation;
  setMoment(MonotonicClock::Duration(0));
}

// The kernel gives the time remaining even though the timer was set to an absolute moment. It
// gives zero for a disarmed timer and for one that has rung, and both return nothing.
std::optional<MonotonicClock::Duration> TimerFdWakeAlarm::timeLeft() const {
  itimerspec left{};
  if (!m_timer.valid() || ::timerfd_gettime(m_timer.get(), &left) != 0 ||
      (left.it_value.tv_sec == 0 && left.it_value.tv_nsec == 0)) {
    return std::nullopt;
  }
  return std::chrono::seconds(left.it_value.tv_sec) + std::chrono::nanoseconds(left.it_value.tv_nsec);
}

void TimerFdWakeAlarm::setMoment(MonotonicClock::Duration moment) {
  if (!m_timer.valid()) {
    return;
  }
  itimerspec when{};
  when.it_value.tv_sec =
      static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(moment).count());
  // The count is used as it is, so the duration must be in nanoseconds: 2.5 s becomes 2 and
  // 500000000.
  when.it_value.tv_nsec = static_cast<long>((moment % std::chrono::seconds(1)).count());
  ::timerfd_settime(m_timer.get(), TFD_TIMER_ABSTIME, &when, nullptr);
}

void TimerFdWakeAlarm::run() {
  setCurrentThreadName("torvik-wake");
  pollfd fds[2] = {{m_timer.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (fds[1].revents != 0) {
      return;
    }
    if ((fds[0].revents & POLLIN) == 0) {
      continue;
    }
    // Under the lock that setting a moment takes, so an expiry is always matched with the
    // moment that caused it: a timer re-armed since it became readable reads nothing.
    uint64_t generation = 0;
    {
      std::lock_guard lock(m_shared->mutex);
      uint64_t expirations = 0;
      if (::read(m_timer.get(), &expirations, sizeof expirations) != sizeof expirations) {
        continue;
      }
      generation = m_shared->generation;
    }
    m_loop.post([shared = m_shared, generation] {
      // Copied out and called after the lock is released, so that the callback can set or cancel
      // the alarm, which takes the same mutex.
      std::function<void()> wake;
      {
        std::lock_guard lock(shared->mutex);
        if (shared->generation != generation) {
          return;
        }
        wake = shared->wake;
      }
      if (wake) {
        wake();
      }
    });
  }
}

} // namespace torvik
