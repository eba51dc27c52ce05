/*
 * Other threads only queue work under the mutex and wake the waiter; runUntil takes out one task
 * at a time and runs it on its caller's thread.
 */
#include "support/RealLoop.h"

namespace torvik::test {

void RealLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(task));
  }
  m_wake.notify_all();
}

Loop::TimerId RealLoop::after(std::chrono::milliseconds delay, std::function<void()> task) {
  TimerId id = 0;
  {
    std::lock_guard lock(m_mutex);
    id = m_nextId++;
    // Keyed by due time, so the first entry is the next due; equal times keep their order of
    // insertion.
    m_timers.emplace(Clock::now() + delay, Timer{id, std::move(task)});
  }
  m_wake.notify_all();
  return id;
}

// Does nothing for a timer that has already been taken out to run.
void RealLoop::cancel(TimerId timer) {
  std::lock_guard lock(m_mutex);
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    if (it->second.id == timer) {
      m_timers.erase(it);
      return;
    }
  }
}

bool RealLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      for (;;) {
        if (!m_posted.empty()) {
          task = std::move(m_posted.front());
          m_posted.erase(m_posted.begin());
          break;
        }
        const auto now = Clock::now();
        if (!m_timers.empty() && m_timers.begin()->first <= now) {
          task = std::move(m_timers.begin()->second.task);
          m_timers.erase(m_timers.begin());
          break;
        }
        // Reached only when nothing is ready, so work that is due still runs after the limit.
        if (now >= end) {
          return false;
        }
        auto wakeAt = end;
        if (!m_timers.empty() && m_timers.begin()->first < wakeAt) {
          wakeAt = m_timers.begin()->first;
        }
        m_wake.wait_until(lock, wakeAt);
      }
    }
    // Runs with the mutex released, so the task may itself call post, after or cancel.
    task();
  }
  return true;
}

} // namespace torvik::test
