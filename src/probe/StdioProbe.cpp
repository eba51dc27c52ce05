/*
 * Runs one MCP server as a child process and turns the exchange with it into a healthy or broken
 * result. An attempt fixes its deadline first, launches the process, then passes an exchange that
 * borrows the runner, clock and stop token to the handshake; every write and read after that
 * happens under the same deadline. Failures travel up as values and become text only once the
 * process is torn down, when its exit status and standard error can be added. A failure marked
 * transient leads to one more attempt with a new process and a fresh deadline.
 */
#include "probe/StdioProbe.h"

#include "model/SecretMaskConfig.h"
#include "platform/Executor.h"
#include "platform/Json.h"
#include "platform/MonotonicClock.h"
#include "probe/MCPJSONRPC.h"
#include "process/PathResolver.h"
#include "process/ProcessRunner.h"

namespace torvik::StdioProbe {

namespace {

using Duration = std::chrono::nanoseconds;
using nlohmann::json;

double seconds(Duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// `transient` is what probe() checks before it tries again; attempt() sets it only for time-outs.
ProbeResult failed(std::string reason, bool transient) {
  ProbeResult result;
  result.state = HealthState::broken;
  result.failureReason = std::move(reason);
  result.transientFailure = transient;
  return result;
}

// `tools` is empty when the list was not asked for, which differs from a list with no tools in it.
ProbeResult healthy(std::optional<std::vector<MCPToolInfo>> tools) {
  ProbeResult result;
  result.state = HealthState::healthy;
  result.tools = std::move(tools);
  return result;
}

// Waits for the answer to request `id`, skipping notifications, log output framed as JSON,
// requests from the server and answers to other ids.
ProbeOutcome<json> readResponse(ProcessRunner& runner,
                                int64_t id,
                                Duration deadline,
                                Duration limit,
                                const MonotonicClock& clock,
                                const std::stop_token& stop) {
  // An error that carries a null id cannot be matched to the request, so it is only remembered:
  // the awaited answer may still follow. If time runs out, it is reported instead of the plain
  // time-out. A later one overwrites an earlier one.
  std::optional<std::string> pendingError;
  const auto outOfTime = [&]() -> ProbeFailure {
    if (pendingError) {
      return ProbeError::protocolError(*pendingError);
    }
    return ProbeError::timeout(seconds(limit));
  };
  for (;;) {
    // Computed anew each round from the fixed deadline, so a server that keeps sending unrelated
    // messages cannot stretch the wait. With 10 s allowed and 4 s used, the next read gets 6 s.
    const Duration left = deadline - clock.now();
    if (left <= Duration::zero()) {
      return Unexpected(outOfTime());
    }
    auto message = runner.readMessage(left, stop);
    if (!message) {
      if (message.error().isTimeout()) {
        continue; // the deadline is the probe clock's, which is asked again
      }
      // Any other read error ends the wait at once, even when an earlier error is pending.
      return Unexpected(message.error());
    }
    auto parsed = Json::parseObject(message.value());
    if (!parsed) {
      continue;
    }
    if (MCPJSONRPC::isResponse(*parsed, id)) {
      return std::move(*parsed);
    }
    if (auto text = MCPJSONRPC::nullIDError(*parsed)) {
      pendingError = std::move(text);
    }
  }
}

// What the server said is masked with the known values of its entry, each text as a whole before
// it is cut to its length.
std::string failureReason(const ProbeFailure& failure,
                          const ProcessRunner* runner,
                          bool initialized,
                          const std::vector<std::string>& known) {
  std::string base = failure.description(known);
  if (runner == nullptr) {
    return base;
  }
  // A time-out keeps its own wording, because attempt() has already torn the process down and a
  // nonzero exit may merely result from that. For other failures a nonzero exit status replaces
  // the first description, and `initialized` selects the wording for a server that ended before or
  // after its handshake was accepted.
  if (!failure.isTimeout()) {
    if (const auto ended = runner->termination();
        ended && ended->reason == Termination::Reason::exit && ended->status != 0) {
      base = initialized ? ProbeError::exitedAfterStart(ended->status).message(known)
                         : ProbeError::nonZeroExit(ended->status).message(known);
    }
  }
  const std::string extra = runner->stderrReason(kReasonLines, kReasonLength, known);
  return extra.empty() ? base : base + " \u2014 " + extra;
}

// Holds references into attempt()'s scope and must not outlive it. `deadline` is a point on the
// probe clock that bounds the reads; `limit` is the whole allowance and serves only the time-out
// message.
struct Exchange {
  ProcessRunner& runner;
  const Services& services;
  const std::stop_token& stop;
  Duration deadline;
  Duration limit;

  std::optional<ProbeFailure> send(const json& message) { return runner.write(MCPJSONRPC::line(message)); }
  ProbeOutcome<json> answer(int64_t id) {
    return readResponse(runner, id, deadline, limit, services.clock, stop);
  }
};

// The handshake and the tool list; `initialized` tells how far it got.
ProbeOutcome<std::optional<std::vector<MCPToolInfo>>>
handshake(Exchange& exchange, bool fetchTools, bool& initialized) {
  using MCPJSONRPC::kFirstProtocolVersion;
  if (auto failure =
          exchange.send(MCPJSONRPC::initializeRequest(MCPJSONRPC::kInitializeID, kFirstProtocolVersion))) {
    return Unexpected(*failure);
  }
  auto answer = exchange.answer(MCPJSONRPC::kInitializeID);
  if (!answer) {
    return Unexpected(answer.error());
  }
  // The second request can reuse the id because the first answer to it has already been consumed.
  // There is one retry at most: the next answer goes straight to validation, and the deadline is
  // not extended.
  if (auto version = MCPJSONRPC::retryVersion(answer.value(), kFirstProtocolVersion)) {
    if (auto failure = exchange.send(MCPJSONRPC::initializeRequest(MCPJSONRPC::kInitializeID, *version))) {
      return Unexpected(*failure);
    }
    answer = exchange.answer(MCPJSONRPC::kInitializeID);
    if (!answer) {
      return Unexpected(answer.error());
    }
  }
  if (auto rejected = MCPJSONRPC::validateInitializeResponse(answer.value())) {
    return Unexpected(*rejected);
  }
  // Set before the notification is written, so that a server which dies during that write is
  // already described as one that had started.
  initialized = true;
  if (auto failure = exchange.send(MCPJSONRPC::initializedNotification())) {
    return Unexpected(*failure);
  }
  if (!fetchTools) {
    return std::optional<std::vector<MCPToolInfo>>();
  }
  if (auto failure = exchange.send(MCPJSONRPC::toolsListRequest(MCPJSONRPC::kToolsListID))) {
    return Unexpected(*failure);
  }
  auto tools = exchange.answer(MCPJSONRPC::kToolsListID);
  if (!tools) {
    return Unexpected(tools.error());
  }
  auto parsed = MCPJSONRPC::parseTools(tools.value());
  if (!parsed) {
    return Unexpected(parsed.error());
  }
  return std::optional<std::vector<MCPToolInfo>>(std::move(parsed).value());
}

ProbeResult attempt(const ServerConfig& config,
                    bool fetchTools,
                    Duration timeout,
                    const Services& services,
                    const std::stop_token& stop) {
  if (!config.command || config.command->empty()) {
    return failed(ProbeError::spawnFailed("Missing command").message({}), false);
  }
  // Taken before the launch, so the time spent starting the process counts against the limit.
  const Duration deadline = services.clock.now() + timeout;
  LaunchSpec spec;
  spec.command = *config.command;
  spec.args = config.args;
  spec.env = config.env;
  spec.workingDirectory = config.projectPath;
  spec.baseEnvironment = services.processes.resolver.fallbackEnvironment();
  auto started = ProcessRunner::start(spec, services.processes);
  if (!started) {
    // There is no runner yet, so the reason comes from the error alone, without exit status or
    // standard error.
    return failed(started.error().description(SecretMask::knownSecrets(config)), started.error().isTimeout());
  }
  ProcessRunner& runner = *started.value();

  Exchange exchange{runner, services, stop, deadline, timeout};
  bool initialized = false;
  auto outcome = handshake(exchange, fetchTools, initialized);
  if (outcome && services.teardown != nullptr) {
    // Nothing the server does from here on changes a healthy result.
    std::shared_ptr<ProcessRunner> finished = std::move(started.value());
    // The job now owns the process. `runner` and `exchange` still refer to it, but must not be
    // used from here on, since the job may finish and release it at any moment.
    services.teardown->submit([finished] { finished->terminateAndReap(kGracePeriod); });
    return healthy(std::move(outcome).value());
  }
  // Torn down first, and only then judged: the exit status and all of standard error are known.
  runner.terminateAndReap(kGracePeriod);
  if (!outcome) {
    return failed(failureReason(outcome.error(), &runner, initialized, SecretMask::knownSecrets(config)),
                  outcome.error().isTimeout());
  }
  return healthy(std::move(outcome).value());
}

} // namespace

ProbeResult probe(const ServerConfig& config,
                  bool fetchTools,
                  std::chrono::nanoseconds timeout,
                  const Services& services,
                  std::stop_token stop) {
  const Duration start = services.clock.now();
  ProbeResult first = attempt(config, fetchTools, timeout, services, stop);
  // Only a time-out goes on to a second attempt; a healthy result, a lasting failure or a stop
  // request ends the probe here.
  if (first.state != HealthState::broken || !first.transientFailure || stop.stop_requested()) {
    return first;
  }
  // Measured before the second attempt: the first one's time limit plus its teardown.
  const double firstSeconds = seconds(services.clock.now() - start);
  // This attempt gets the full limit again, so a call can last about twice `timeout` plus the
  // teardowns. Its result is returned even when broken, in place of the first.
  ProbeResult second = attempt(config, fetchTools, timeout, services, stop);
  if (second.state == HealthState::healthy) {
    // With a limit of 10 s and a teardown of 0.5 s, a server that answers on the second attempt is
    // reported with 10.5 s.
    second.slowStartSeconds = firstSeconds;
  }
  return second;
}

} // namespace torvik::StdioProbe
