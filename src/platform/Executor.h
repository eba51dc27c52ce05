#pragma once

#include <functional>

namespace torvik {

/// Somewhere to run blocking work off the main thread. The application hands one worker pool to
/// everything; tests hand in one that runs jobs when the test says so.
class Executor {
public:
  virtual ~Executor() = default;
  /// Queues the job; it runs once, on some other thread, unless the executor is shut down first.
  virtual void submit(std::function<void()> job) = 0;
};

} // namespace torvik
