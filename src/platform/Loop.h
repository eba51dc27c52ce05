#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace torvik {

/// The main thread's event loop as the core sees it. The application implements it over the
/// UI toolkit's loop; tests use virtual time, so every delay of the system is tested without
/// sleeping. All engine, panel and ask-center state lives on this loop's thread.
class Loop {
public:
  using Clock = std::chrono::steady_clock;
  using TimerId = uint64_t;

  virtual ~Loop() = default;

  /// Runs the task on the loop's thread soon. Safe to call from any thread.
  virtual void post(std::function<void()> task) = 0;
  /// Runs the task on the loop's thread after the delay. Safe to call from any thread.
  virtual TimerId after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  /// Cancels a timer that has not fired; unknown or fired ids are ignored.
  virtual void cancel(TimerId timer) = 0;
  /// The loop's monotonic time.
  virtual Clock::time_point now() const = 0;
};

} // namespace torvik
