#include "platform/WorkerPool.h"

#include "platform/ThreadName.h"

#include <algorithm>
#include <utility>

namespace torvik {

WorkerPool::WorkerPool(std::size_t threads, std::string name)
    : m_size(std::max<std::size_t>(threads, 1)), m_name(std::move(name)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_jobs.clear();
    for (auto& thread : m_threads) {
      thread.request_stop();
    }
  }
  m_wake.notify_all();
  m_threads.clear();
}

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
      // A job still running queues its follow-up while the pool shuts down: dropped like the
      // queued ones, and no thread is started beside the ones being joined.
      return;
    }
    m_jobs.push_back(std::move(job));
    // Start a thread only when no idle one can take the job: a pool never used holds no threads.
    if (m_idle < m_jobs.size() && m_threads.size() < m_size) {
      m_threads.emplace_back([this](std::stop_token stop) { work(stop); });
    }
  }
  m_wake.notify_one();
}

void WorkerPool::work(std::stop_token stop) {
  setCurrentThreadName(m_name);
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      ++m_idle;
      const bool woken = m_wake.wait(lock, stop, [this] { return !m_jobs.empty(); });
      --m_idle;
      if (!woken) {
        return;
      }
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    job();
  }
}

} // namespace torvik
