#pragma once

#include "platform/MonotonicClock.h"
#include "process/ChildProcess.h"
#include "process/ProcessRunner.h"

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

namespace torvik::OneShotCommand {

/// What a one-shot command left behind.
struct Outcome {
  bool timedOut = false;
  std::string output;                     ///< standard output as it was printed
  std::optional<Termination> termination; ///< how it ended, when it did
  /// Ended by itself with exit status 0.
  bool succeeded() const {
    return termination && termination->reason == Termination::Reason::exit && termination->status == 0;
  }
};

/// Runs a short command (a headers helper, `claude mcp list`) to its end: waits for its exit up to
/// the time-out (waking on the exit itself; `pollInterval` only bounds how late a cancellation is
/// noticed), gives its standard output up to 0.5 s to drain, and always tears the whole tree down
/// with a 0.5 s grace period. Nothing when it cannot be started. Blocks the calling thread.
std::optional<Outcome> run(const LaunchSpec& spec,
                           std::chrono::nanoseconds timeout,
                           std::chrono::milliseconds pollInterval,
                           const ProcessServices& processes,
                           const MonotonicClock& clock,
                           std::stop_token stop);

} // namespace torvik::OneShotCommand
