#pragma once

#include "model/ProbeResult.h"
#include "platform/TextMap.h"
#include "probe/HTTPExchange.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// Checks a server over the older HTTP+SSE transport of MCP: a GET opens an event stream, whose
/// "endpoint" event names where messages are posted; answers come back on the stream. The GET
/// stays open on its own connection while the messages are posted.
namespace SSEProbe {

using Duration = std::chrono::nanoseconds;

/// Cap of the GET's request time-out.
inline constexpr double kStreamCap = 10;
/// The GET's request time-out when no time is left.
inline constexpr double kNoTimeLeft = 0.001;
/// The duration named in the time-out failure at the deadline.
inline constexpr double kDeadlineSeconds = 10;

/// Runs the handshake; nothing when the server turns out not to speak HTTP+SSE (the GET is not
/// answered with an event stream, or no endpoint event arrives within `endpointWait`, or the
/// endpoint lies on another origin). Never fails. The stream is closed before it returns. A
/// failure's text is masked with the server's `known` values.
std::optional<ProbeResult> probe(HTTPProbe::Exchange& exchange,
                                 const std::string& url,
                                 const TextMap& headers,
                                 const std::vector<std::string>& known,
                                 bool fetchTools,
                                 Duration deadline,
                                 Duration endpointWait);

/// True when both URLs have the same scheme (http or https), host and port. "localhost",
/// "127.0.0.1" and "::1" count as one host; a missing port is the scheme's default.
bool isSameOrigin(std::string_view url, std::string_view other);

} // namespace SSEProbe

} // namespace torvik
