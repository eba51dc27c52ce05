#pragma once

#include "platform/Executor.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace torvik::test {

/// An executor that runs nothing until the test says so, on the test's own thread, so work
/// handed to the background is ordered by the test like the virtual loop's timers.
class ManualExecutor final : public Executor {
public:
  void submit(std::function<void()> job) override {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }

  /// Runs the queued jobs (and jobs they queue) until none is left; returns how many ran.
  std::size_t runAll() {
    std::size_t ran = 0;
    while (runOne()) {
      ++ran;
    }
    return ran;
  }

  /// Runs the oldest queued job, if any.
  bool runOne() {
    std::function<void()> job;
    {
      std::lock_guard lock(m_mutex);
      if (m_jobs.empty()) {
        return false;
      }
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    job();
    return true;
  }

  /// Runs the newest queued job, if any: the order a pool of several workers may finish jobs in
  /// when an earlier one is slow.
  bool runNewest() {
    std::function<void()> job;
    {
      std::lock_guard lock(m_mutex);
      if (m_jobs.empty()) {
        return false;
      }
      job = std::move(m_jobs.back());
      m_jobs.pop_back();
    }
    job();
    return true;
  }

  std::size_t queued() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
  }

private:
  mutable std::mutex m_mutex;
  std::deque<std::function<void()>> m_jobs;
};

} // namespace torvik::test
