#pragma once

#include "model/ProbeResult.h"
#include "model/ServerConfig.h"

#include <chrono>
#include <stop_token>

namespace torvik {

class Executor;
class MonotonicClock;
struct ProcessServices;

/// Checks one MCP server that an agent starts as a child process and talks to over standard input
/// and output: starts it with the user's environment, runs the MCP handshake within a time limit,
/// optionally lists its tools, always tears the whole process tree down, and says in one line why
/// it failed. A first attempt that runs out of time is repeated once.
namespace StdioProbe {

/// What a probe needs; created once at start-up. Probes keep no state between calls, so several
/// may run at once with the same services. Children start from the resolver's fallback
/// environment: the captured login environment, else the process environment.
struct Services {
  const ProcessServices& processes;
  const MonotonicClock& clock;
  /// Where a healthy server is torn down once its result is known, so that the probe returns at
  /// its last answer; the teardown is the same, bounded by the grace period and the kill, and a
  /// server whose turn never comes is killed when its job is dropped. Nothing: the probe tears
  /// every server down itself before it returns.
  Executor* teardown = nullptr;
};

/// Grace period between SIGTERM and SIGKILL when a probe's server is torn down.
inline constexpr std::chrono::milliseconds kGracePeriod{500};
/// Lines and characters of the server's standard error added to a failure reason.
inline constexpr std::size_t kReasonLines = 2;
inline constexpr std::size_t kReasonLength = 240;

/// Probes the server of a stdio entry whose variables are already expanded; `timeout` bounds each
/// attempt. Never fails: every failure is a broken result with its reason. Blocks the calling
/// thread; `stop` cancels the waits and prevents the second attempt.
ProbeResult probe(const ServerConfig& config,
                  bool fetchTools,
                  std::chrono::nanoseconds timeout,
                  const Services& services,
                  std::stop_token stop = {});

} // namespace StdioProbe

} // namespace torvik
