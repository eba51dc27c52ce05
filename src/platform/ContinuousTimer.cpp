#include "platform/ContinuousTimer.h"

#include <algorithm>
#include <utility>

namespace torvik {

ContinuousTimer::ContinuousTimer(Loop& loop, Now now, WakeAlarm* alarm)
    : m_loop(loop), m_now(std::move(now)), m_alarm(alarm) {}

ContinuousTimer::~ContinuousTimer() {
  cancel();
}

void ContinuousTimer::start(std::chrono::milliseconds delay, std::function<void()> fire) {
  cancel();
  const auto now = m_now();
  m_due = now + delay;
  m_fire = std::move(fire);
  if (m_alarm != nullptr) {
    m_alarm->wakeAt(*m_due, [this, weak = std::weak_ptr<char>(m_alive)] {
      if (!weak.expired()) {
        recheck();
      }
    });
  }
  arm(now);
}

void ContinuousTimer::cancel() {
  if (m_timer) {
    m_loop.cancel(*m_timer);
    m_timer.reset();
  }
  if (m_due && m_alarm != nullptr) {
    m_alarm->cancel();
  }
  m_due.reset();
  m_fire = nullptr;
}

void ContinuousTimer::recheck() {
  if (!m_due) {
    return;
  }
  if (m_timer) {
    m_loop.cancel(*m_timer);
    m_timer.reset();
  }
  if (const auto now = m_now(); now < *m_due) {
    arm(now);
    return;
  }
  auto fire = std::move(m_fire);
  cancel();
  fire();
}

void ContinuousTimer::arm(MonotonicClock::Duration now) {
  // The continuous clock never runs slower than the loop's, so the due time cannot have passed
  // later on it than the loop timer says; it may have passed earlier, after a suspend.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_due - now);
  const auto wait = std::clamp(left, std::chrono::milliseconds(0), kRecheck);
  m_timer = m_loop.after(wait, [this, weak = std::weak_ptr<char>(m_alive)] {
    if (!weak.expired()) {
      m_timer.reset();
      recheck();
    }
  });
}

} // namespace torvik
