#pragma once

#include "platform/Loop.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace torvik::test {

/// A loop on real time that runs on the test's own thread while the test waits for a condition:
/// for end-to-end tests and benchmarks, where background threads post real results.
class RealLoop final : public Loop {
public:
  void post(std::function<void()> task) override;
  TimerId after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel(TimerId timer) override;
  Clock::time_point now() const override { return Clock::now(); }

  /// Runs posted tasks and due timers until `done()` holds (checked after each task) or the
  /// limit passes; true when it holds. Sleeps while there is nothing to run.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

private:
  struct Timer {
    TimerId id;
    std::function<void()> task;
  };
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<std::function<void()>> m_posted;
  std::multimap<Clock::time_point, Timer> m_timers;
  TimerId m_nextId = 1;
};

} // namespace torvik::test
