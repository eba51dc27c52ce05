#pragma once

#include <chrono>
#include <optional>

namespace torvik {

/// What termination signals ask for. The first asks the application to quit through its main
/// loop, which stops every child on the way out. When that loop is stuck the request is never
/// taken up: a second signal, or the first one left unanswered for the grace time, asks to stop
/// the children and end without the loop. Plain state on a clock passed in, so that every rule is
/// tested on made-up times; `TerminationWatch` is the thread that drives it.
class TerminationPolicy {
public:
  using Clock = std::chrono::steady_clock;

  enum class Step {
    none,
    requestQuit, ///< hand the request to the main loop
    stopNow,     ///< stop the children and end the process here
  };

  /// The time the main loop has to take up a first request; the usual default.
  static constexpr std::chrono::seconds kGrace{5};

  explicit TerminationPolicy(Clock::duration grace = kGrace) : m_grace(grace) {}

  /// A termination signal arrived at `now`.
  Step signalArrived(Clock::time_point now);
  /// The main loop took up the request: waiting for it ends, and only another signal stops now.
  void acknowledged();
  /// Time passed; the step due at `now`.
  Step timePassed(Clock::time_point now);
  /// When the unanswered request runs out; none while nothing is waited for.
  std::optional<Clock::time_point> deadline() const { return m_deadline; }

private:
  Clock::duration m_grace;
  bool m_requested = false;
  bool m_stopped = false;
  std::optional<Clock::time_point> m_deadline;
};

} // namespace torvik
