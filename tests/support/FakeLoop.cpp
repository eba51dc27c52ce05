/*
 * Posted tasks wait in a queue and timers in a map ordered by due time, both under one mutex.
 * Virtual time moves only in advance(). Tasks run on the caller's thread with the mutex released,
 * so they can post, schedule or cancel.
 */
#include "support/FakeLoop.h"

namespace torvik::test {

void FakeLoop::post(std::function<void()> task) {
  std::lock_guard lock(m_mutex);
  m_posted.push_back(std::move(task));
}

Loop::TimerId FakeLoop::after(std::chrono::milliseconds delay, std::function<void()> task) {
  std::lock_guard lock(m_mutex);
  const TimerId id = m_nextId++;
  // Timers due at the same moment fire in the order they were added, as a multimap keeps equal
  // keys.
  m_timers.emplace(m_now + delay, Timer{id, std::move(task)});
  return id;
}

void FakeLoop::cancel(TimerId timer) {
  std::lock_guard lock(m_mutex);
  for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
    if (it->second.id == timer) {
      m_timers.erase(it);
      return;
    }
  }
}

Loop::Clock::time_point FakeLoop::now() const {
  std::lock_guard lock(m_mutex);
  return m_now;
}

void FakeLoop::runPending() {
  while (true) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(m_mutex);
      // Tasks posted while this batch runs wait for the next round.
      batch.swap(m_posted);
    }
    if (batch.empty()) {
      return;
    }
    for (auto& task : batch) {
      task();
    }
  }
}

void FakeLoop::advance(std::chrono::milliseconds by) {
  runPending();
  Clock::time_point end;
  {
    std::lock_guard lock(m_mutex);
    end = m_now + by;
  }
  while (true) {
    std::function<void()> task;
    {
      std::lock_guard lock(m_mutex);
      auto first = m_timers.begin();
      if (first == m_timers.end() || first->first > end) {
        m_now = end;
        break;
      }
      // A 10 ms timer that rearms itself fires at 10, 20 and 30 within advance(30ms).
      m_now = first->first;
      task = std::move(first->second.task);
      m_timers.erase(first);
    }
    task();
    runPending();
  }
  runPending();
}

std::size_t FakeLoop::pendingTimers() const {
  std::lock_guard lock(m_mutex);
  return m_timers.size();
}

} // namespace torvik::test
