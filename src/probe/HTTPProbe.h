#pragma once

#include "model/ProbeResult.h"
#include "model/ServerConfig.h"
#include "probe/HTTPExchange.h"

#include <chrono>
#include <stop_token>

namespace torvik {

class HTTPClient;
class MonotonicClock;
struct ProcessServices;

namespace HTTPProbe {

/// What a probe needs; created once at start-up and shared by all probes, which keep no state
/// between calls. The headers helper starts from the resolver's fallback environment.
struct Services {
  HTTPClient& http;
  const MonotonicClock& clock;
  const ProcessServices& processes;
};

/// Overall time of one probe, in seconds.
inline constexpr double kDeadlineSeconds = 10;
/// Upper bound of the headers helper's time limit, in seconds.
inline constexpr double kHelperCap = 10;
/// How long the first HTTP+SSE attempt waits for the endpoint event.
inline constexpr std::chrono::seconds kFirstEndpointWait{3};
/// Request time caps, in seconds.
inline constexpr double kInitializeCap = 10;
inline constexpr double kNotificationCap = 3;
inline constexpr double kToolsListCap = 10;
/// Time-out of the closing DELETE, whatever the deadline.
inline constexpr std::chrono::seconds kCloseTimeout{2};

/// Checks one server of transport `http` or `sse` whose variables are already expanded: runs its
/// headers helper, the MCP handshake over streamable HTTP (for `sse` over HTTP+SSE first, with a
/// fall-back either way), lists the tools when asked and closes the session. Never fails: every
/// failure is a broken result with its reason. Blocks the calling thread; `stop` cancels it.
ProbeResult
probe(const ServerConfig& config, bool fetchTools, const Services& services, std::stop_token stop = {});

/// The probe once the headers are final.
ProbeResult probeResolved(const ServerConfig& config, bool fetchTools, Duration deadline, Exchange& exchange);

} // namespace HTTPProbe

} // namespace torvik
