#pragma once

#include "platform/Loop.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace torvik::test {

/// A loop on virtual time: nothing runs until the test calls runPending() or advance().
class FakeLoop final : public Loop {
public:
  void post(std::function<void()> task) override;
  TimerId after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel(TimerId timer) override;
  Clock::time_point now() const override;

  /// Runs posted tasks (and the ones they post) until none is left.
  void runPending();
  /// Moves virtual time forward, running due timers in time order and posted tasks in between.
  void advance(std::chrono::milliseconds by);
  /// Number of timers that have not fired or been cancelled.
  std::size_t pendingTimers() const;

private:
  struct Timer {
    TimerId id;
    std::function<void()> task;
  };
  mutable std::mutex m_mutex;
  Clock::time_point m_now{std::chrono::hours(1000)};
  std::vector<std::function<void()>> m_posted;
  std::multimap<Clock::time_point, Timer> m_timers;
  TimerId m_nextId = 1;
};

} // namespace torvik::test
