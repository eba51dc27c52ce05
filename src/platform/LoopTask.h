#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

namespace torvik {

/// The handle of one piece of asynchronous work that runs on the main loop as a chain of
/// continuations (each background step goes through runThenPost and comes back on the loop).
/// Others may wait for its end or ask it to stop; the work itself checks `isCancelled()` between
/// its steps and hands the stop token to its background steps. Main thread only.
class LoopTask {
public:
  /// Handles are shared: the owner that runs the work and whoever waits for it.
  static std::shared_ptr<LoopTask> make() { return std::make_shared<LoopTask>(); }

  bool isFinished() const { return m_finished; }
  bool isCancelled() const { return m_stop.stop_requested(); }
  /// Asks the work to stop; it still finishes (the waiters are told when it has).
  void cancel() { m_stop.request_stop(); }
  /// For background steps, which end early once the work is cancelled.
  std::stop_token stopToken() const { return m_stop.get_token(); }

  /// Runs `then` when the work has finished: at once when it already has, else from finish(),
  /// in the order the waiters asked.
  void whenFinished(std::function<void()> then) {
    if (m_finished) {
      then();
    } else {
      m_waiters.push_back(std::move(then));
    }
  }

  /// Marks the work as finished and tells the waiters; later calls do nothing.
  void finish() {
    if (m_finished) {
      return;
    }
    m_finished = true;
    auto waiters = std::exchange(m_waiters, {});
    for (auto& waiter : waiters) {
      waiter();
    }
  }

private:
  std::stop_source m_stop;
  bool m_finished = false;
  std::vector<std::function<void()>> m_waiters;
};

} // namespace torvik
