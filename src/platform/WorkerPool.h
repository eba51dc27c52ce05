#pragma once

#include "platform/Executor.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torvik {

/// A fixed set of worker threads behind one queue. Threads start when the first job arrives, so
/// a pool that is never used costs nothing; the destructor drops queued jobs and joins. Jobs may
/// submit jobs; what they submit once the destructor has begun is dropped.
class WorkerPool final : public Executor {
public:
  /// `name` is the threads' name (at most 15 characters are kept).
  WorkerPool(std::size_t threads, std::string name);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job) override;

private:
  void work(std::stop_token stop);

  const std::size_t m_size;
  const std::string m_name;
  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::deque<std::function<void()>> m_jobs;
  std::size_t m_idle = 0;
  bool m_stopping = false;
  std::vector<std::jthread> m_threads;
};

} // namespace torvik
