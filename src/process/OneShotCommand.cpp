/*
 * Starts a command, waits until it exits, the time runs out or a stop is requested, then copies
 * output and termination into an Outcome before the process tree is torn down.
 */
#include "process/OneShotCommand.h"

#include <algorithm>

namespace torvik::OneShotCommand {

namespace {

constexpr auto kDrainLimit = std::chrono::milliseconds(500);
constexpr auto kDrainStep = std::chrono::milliseconds(10);
constexpr auto kGracePeriod = std::chrono::milliseconds(500);

} // namespace

std::optional<Outcome> run(const LaunchSpec& spec,
                           std::chrono::nanoseconds timeout,
                           std::chrono::milliseconds pollInterval,
                           const ProcessServices& processes,
                           const MonotonicClock& clock,
                           std::stop_token stop) {
  auto started = ProcessRunner::start(spec, processes);
  if (!started) {
    return std::nullopt;
  }
  ProcessRunner& runner = *started.value();
  const auto deadline = clock.now() + timeout;
  while (runner.isRunning() && !stop.stop_requested()) {
    const auto left = deadline - clock.now();
    if (left <= std::chrono::nanoseconds::zero()) {
      break;
    }
    // The wait is capped by the time left: with 3 ms to go and a 50 ms interval it asks for 3 ms.
    runner.waitForExit(std::min<std::chrono::nanoseconds>(left, pollInterval));
  }
  Outcome outcome;
  // Also true when a stop request ended the loop early; the drain is then skipped.
  outcome.timedOut = runner.isRunning();
  if (!outcome.timedOut) {
    // The exit can be noticed before the last output has been read, hence up to 50 pauses of 10
    // ms.
    for (auto waited = std::chrono::milliseconds(0); !runner.stdoutFinished() && waited < kDrainLimit;
         waited += kDrainStep) {
      ProcessRunner::pause(kDrainStep);
    }
  }
  outcome.output = runner.rawStdout();
  outcome.termination = runner.termination();
  runner.terminateAndReap(kGracePeriod);
  return outcome;
}

} // namespace torvik::OneShotCommand
