#pragma once

#include "platform/TextMap.h"
#include "probe/HTTPClient.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

class MonotonicClock;
class ProbeSession;

/// One JSON-RPC request over MCP's streamable HTTP transport, and what both HTTP probes share:
/// request time-outs derived from the probe's deadline and the test for transient failures.
/// Every call works within the deadline and within hard size limits, and stops reading as soon
/// as the awaited answer has arrived.
namespace HTTPProbe {

using Duration = std::chrono::nanoseconds;

/// Bytes of an error answer's body that are kept; the rest is not read.
inline constexpr std::size_t kErrorBodyLimit = 65536;
/// A JSON body must be smaller than this.
inline constexpr std::size_t kJSONBodyLimit = 67108864;
/// Longest line of an event stream; a longer one is dropped.
inline constexpr std::size_t kEventLineLimit = 67108864;
/// Most data text held while it does not yet parse.
inline constexpr std::size_t kPendingDataLimit = 67108864;

/// What one probe's requests go through: its session and its clock. Deadlines are instants of
/// that clock.
struct Exchange {
  ProbeSession& session;
  const MonotonicClock& clock;
};

/// The answer to one POST: the message (empty when none was expected) and the session id.
struct PostResult {
  nlohmann::json json = nlohmann::json::object();
  std::optional<std::string> sessionId;
};

/// Posts one JSON-RPC message and reads its answer from a JSON body or an event stream.
HTTPOutcome<PostResult> postJSON(Exchange& exchange,
                                 const std::string& url,
                                 const std::string& body,
                                 const TextMap& headers,
                                 Duration deadline,
                                 bool expectResponse,
                                 double cap);

/// Seconds a request may take: the time left before the deadline, at most `cap`. Fails with
/// timedOut when no time is left.
HTTPOutcome<double> timeoutInterval(const MonotonicClock& clock, Duration deadline, double cap);

/// The body's bytes up to `limit`; reaching it fails with "Message too large" when
/// `throwsOverLimit`, else gives exactly `limit` bytes. Fails with timedOut past the deadline.
HTTPOutcome<std::string> collect(HTTPStream& stream,
                                 std::size_t limit,
                                 const MonotonicClock& clock,
                                 Duration deadline,
                                 bool throwsOverLimit);

/// Reads an event stream until the answer to `id` (or, without an id, the first result or error)
/// has arrived.
HTTPOutcome<nlohmann::json>
answer(HTTPStream& stream, std::optional<int64_t> id, const MonotonicClock& clock, Duration deadline);

/// The answer among the "data:" lines of a whole body that arrived without the event-stream type.
HTTPOutcome<nlohmann::json> parseSSEJSON(std::string_view body, std::optional<int64_t> id);

/// True when the message's id names another request than `id`; a message without an id is not.
bool isForAnotherRequest(const nlohmann::json& message, int64_t id);

/// True for failures that may pass by themselves: time-outs, lost connections, no network.
bool isTransient(const HTTPFailure& failure);

/// Parses JSON text strictly; the failure carries the parser's description.
HTTPOutcome<nlohmann::json> parseJSON(std::string_view text);

} // namespace HTTPProbe

} // namespace torvik
