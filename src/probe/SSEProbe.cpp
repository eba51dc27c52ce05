/*
 * Runs the MCP handshake with one GET stream for the answers and a separate POST for each message.
 * probe() opens the stream and rules out responses that are not event streams. Handshake then
 * waits for the endpoint event, checks the address it names, and sends initialize, the initialized
 * notification and, if asked, the request for the tools list. Each step needs the one before it,
 * and the first failure ends the run. probe() turns the outcome into a result, or into nothing
 * when the server does not fit this transport.
 */
#include "probe/SSEProbe.h"

#include "platform/Json.h"
#include "platform/MonotonicClock.h"
#include "platform/URLComponents.h"
#include "platform/Unicode.h"
#include "probe/MCPJSONRPC.h"
#include "probe/ProbeSession.h"
#include "probe/SSEEvents.h"
#include "probe/URLReference.h"

#include <algorithm>

namespace torvik::SSEProbe {

namespace {

using nlohmann::json;

// Bytes of a POST's answer body that are read; its content is only quoted in a failure.
constexpr std::size_t kPostBodyLimit = 65536;

// Lets a failure from parseTools() travel the same way as the HTTP failures of the other steps; a
// probe error inside it is passed on unchanged.
HTTPFailure fromProbeFailure(const ProbeFailure& failure) {
  if (failure.error()) {
    return *failure.error();
  }
  // Not a probe error: the text of a cancellation or of the system, which quotes nothing.
  return NetworkError{NetworkError::Code::other, failure.description({})};
}

// The reason, the transient flag and the attention flag all come from the failure itself, so a new
// kind of failure needs no change here.
ProbeResult broken(const HTTPFailure& failure, const std::vector<std::string>& known) {
  ProbeResult result;
  result.state = HealthState::broken;
  result.failureReason = failure.description(known);
  result.transientFailure = failure.isTransient();
  result.needsAttention = failure.needsAttention();
  return result;
}

// The cast drops any fraction of a nanosecond; 0.5 becomes 500000000.
Duration seconds(double value) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

std::string trimSpacesAndTabs(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  // For " /messages\t" the first kept index is 1 and the last is 9, so 9 characters remain. Blank
  // text has returned above, so both searches find something here.
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The handshake over an open event stream. It alone reads the stream and posts. In place of a
// second task that sleeps, every wait ends at the watchdog's limit: the endpoint wait until the
// endpoint event has arrived, then the deadline.
class Handshake {
public:
  Handshake(HTTPProbe::Exchange& exchange,
            HTTPStream& stream,
            const std::string& url,
            const TextMap& headers,
            Duration deadline,
            Duration endpointLimit)
      : m_exchange(exchange), m_lines(stream, exchange.clock), m_url(url), m_headers(headers),
        m_deadline(deadline), m_endpointLimit(endpointLimit) {}

  bool endpointSeen() const { return m_endpointSeen; }

  // A step that fails once the limit has passed is reported as the watchdog's failure, whatever
  // error it gave, because running out of time is then the better explanation. A success is kept
  // even when the clock has passed the limit.
  HTTPOutcome<ProbeResult> run(bool fetchTools) {
    auto outcome = steps(fetchTools);
    if (!outcome && m_exchange.clock.now() >= limit()) {
      return Unexpected(watchdogFailure());
    }
    return outcome;
  }

private:
  // Worked out anew for each wait: the short endpoint limit gives way to the full deadline as soon
  // as steps() sets m_endpointSeen.
  Duration limit() const { return m_endpointSeen ? m_deadline : m_endpointLimit; }

  HTTPFailure watchdogFailure() const {
    if (!m_endpointSeen) {
      return ProbeError::protocolError("SSE stream sent no endpoint event");
    }
    return ProbeError::timeout(kDeadlineSeconds);
  }

  HTTPOutcome<ProbeResult> steps(bool fetchTools) {
    auto endpointEvent = nextEvent(m_lines, "endpoint", limit());
    if (!endpointEvent) {
      return Unexpected(endpointEvent.error());
    }
    // Set before the address is checked, so that an invalid address gives a broken result; probe()
    // returns nothing for failures that come before this point.
    m_endpointSeen = true;
    const std::string text = trimSpacesAndTabs(endpointEvent.value().data);
    const auto resolved = URLReference::resolve(m_url, text);
    if (!resolved) {
      return Unexpected(ProbeError::invalidURL(text));
    }
    if (!isSameOrigin(*resolved, m_url)) {
      // Messages carry the configured headers, credentials included: never to another origin.
      return Unexpected(HTTPFailure::foreignEndpoint());
    }
    m_endpoint = *resolved;

    using MCPJSONRPC::kFirstProtocolVersion;
    using MCPJSONRPC::kInitializeID;
    auto initialized =
        request(MCPJSONRPC::initializeRequest(kInitializeID, kFirstProtocolVersion), 10, kInitializeID);
    if (!initialized) {
      return Unexpected(initialized.error());
    }
    // The server may call for another protocol version. Initialize is then sent once more with the
    // same id, and the second answer replaces the first for the check below; there is no third
    // attempt.
    if (auto version = MCPJSONRPC::retryVersion(initialized.value(), kFirstProtocolVersion)) {
      initialized = request(MCPJSONRPC::initializeRequest(kInitializeID, *version), 10, kInitializeID);
      if (!initialized) {
        return Unexpected(initialized.error());
      }
    }
    if (auto rejected = MCPJSONRPC::validateInitializeResponse(initialized.value())) {
      return Unexpected(*rejected);
    }
    // A notification has no id and gets no answer, so only the outcome of the POST is checked and
    // the stream is not read.
    if (auto failure = post(MCPJSONRPC::initializedNotification(), 3)) {
      return Unexpected(*failure);
    }
    ProbeResult result;
    result.state = HealthState::healthy;
    if (!fetchTools) {
      return result;
    }
    auto listed =
        request(MCPJSONRPC::toolsListRequest(MCPJSONRPC::kToolsListID), 10, MCPJSONRPC::kToolsListID);
    if (!listed) {
      return Unexpected(listed.error());
    }
    auto tools = MCPJSONRPC::parseTools(listed.value());
    if (!tools) {
      return Unexpected(fromProbeFailure(tools.error()));
    }
    result.tools = std::move(tools).value();
    return result;
  }

  // Posts first and reads the stream afterwards, where an answer that came during the POST is
  // still waiting to be read. The cap bounds the POST alone; the wait for the answer runs until
  // limit(). Events of any name are taken, and those that are not a JSON object or do not answer
  // this id are dropped.
  HTTPOutcome<json> request(const json& message, double cap, int64_t id) {
    if (auto failure = post(message, cap)) {
      return Unexpected(*failure);
    }
    for (;;) {
      auto event = nextEvent(m_lines, std::nullopt, limit());
      if (!event) {
        return Unexpected(event.error());
      }
      auto parsed = Json::parseObject(event.value().data);
      if (parsed && MCPJSONRPC::isResponse(*parsed, id)) {
        return std::move(*parsed);
      }
    }
  }

  // Returns nothing on success. m_endpoint must be set before the first call. The time-out is
  // derived from the cap and the deadline, and when none can be given the message is not sent.
  std::optional<HTTPFailure> post(const json& message, double cap) {
    auto timeout = HTTPProbe::timeoutInterval(m_exchange.clock, m_deadline, cap);
    if (!timeout) {
      return timeout.error();
    }
    HTTPRequest request;
    request.method = "POST";
    request.url = m_endpoint;
    request.body = Json::dump(message);
    request.timeout = seconds(timeout.value());
    for (const auto& [name, value] : m_headers) {
      // A configured content type is left out in any letter case, so that the JSON one added below
      // is the only one.
      if (Unicode::lowercased(name) != "content-type") {
        request.headers.emplace_back(name, value);
      }
    }
    request.headers.emplace_back("Content-Type", "application/json");
    auto sent = m_exchange.session.send(std::move(request));
    if (!sent) {
      return sent.error();
    }
    HTTPStream& answer = *sent.value();
    const int64_t status = answer.response().status;
    if (status < 100) {
      return HTTPFailure(ProbeError::protocolError("Invalid HTTP response"));
    }
    auto body = HTTPProbe::collect(answer, kPostBodyLimit, m_exchange.clock, m_deadline, false);
    if (!body) {
      return body.error();
    }
    if (status >= 200 && status <= 299) {
      return std::nullopt; // the answer comes on the stream
    }
    // A body that is not valid UTF-8 is left out of the failure, which then carries the status
    // with an empty text.
    std::string text = Unicode::isValidUTF8(body.value()) ? std::move(body).value() : std::string();
    return HTTPFailure(ProbeError::httpError(status, std::move(text)));
  }

  HTTPProbe::Exchange& m_exchange;
  LineReader m_lines;
  // The URL, the headers and the exchange are borrowed, so they must outlive the handshake.
  const std::string& m_url;
  const TextMap& m_headers;
  Duration m_deadline;
  Duration m_endpointLimit;
  bool m_endpointSeen = false;
  std::string m_endpoint;
};

// Reduces a host to the form that isSameOrigin() compares: lower case, without IPv6 brackets, and
// with the loopback names folded into one. "[::1]" loses its brackets first and so becomes
// "localhost" too.
std::optional<std::string> originHost(const URLComponents& parts) {
  if (!parts.host || parts.host->empty()) {
    return std::nullopt;
  }
  std::string host = Unicode::lowercased(*parts.host);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host == "localhost" || host == "127.0.0.1" || host == "::1") {
    return std::string("localhost");
  }
  return host;
}

std::optional<int> originPort(const URLComponents& parts, const std::string& scheme) {
  if (parts.port && !parts.port->empty()) {
    const auto number = parts.portNumber();
    if (!number) {
      return std::nullopt;
    }
    return *number;
  }
  return scheme == "https" ? 443 : 80;
}

} // namespace

bool isSameOrigin(std::string_view url, std::string_view other) {
  const auto first = URLComponents::parse(url);
  const auto second = URLComponents::parse(other);
  if (!first || !second || !first->scheme || !second->scheme) {
    return false;
  }
  const std::string scheme = Unicode::lowercased(*first->scheme);
  if ((scheme != "http" && scheme != "https") || Unicode::lowercased(*second->scheme) != scheme) {
    return false;
  }
  const auto firstHost = originHost(*first);
  const auto secondHost = originHost(*second);
  if (!firstHost || !secondHost || *firstHost != *secondHost) {
    return false;
  }
  const auto firstPort = originPort(*first, scheme);
  const auto secondPort = originPort(*second, scheme);
  return firstPort && secondPort && *firstPort == *secondPort;
}

std::optional<ProbeResult> probe(HTTPProbe::Exchange& exchange,
                                 const std::string& url,
                                 const TextMap& headers,
                                 const std::vector<std::string>& known,
                                 bool fetchTools,
                                 Duration deadline,
                                 Duration endpointWait) {
  auto timeout = HTTPProbe::timeoutInterval(exchange.clock, deadline, kStreamCap);
  HTTPRequest get;
  get.method = "GET";
  get.url = url;
  // With no time left the GET is still sent, with a time-out of one millisecond, so that this case
  // ends in the ordinary failure handling of send().
  get.timeout = seconds(timeout ? timeout.value() : kNoTimeLeft);
  for (const auto& [name, value] : headers) {
    if (Unicode::lowercased(name) != "accept") {
      get.headers.emplace_back(name, value);
    }
  }
  get.headers.emplace_back("Accept", "text/event-stream");

  auto opened = exchange.session.send(std::move(get));
  if (!opened) {
    return broken(opened.error(), known);
  }
  // Dropping the stream on return closes the event stream's connection.
  std::unique_ptr<HTTPStream> stream = std::move(opened).value();
  const HTTPResponse& response = stream->response();
  if (response.status < 100) {
    return std::nullopt;
  }
  // A refused login is reported as broken; other statuses outside 200 to 299 give nothing, as they
  // do not show that the server offers this transport.
  if (response.status == 401 || response.status == 403) {
    return broken(ProbeError::httpError(response.status, ""), known);
  }
  if (response.status < 200 || response.status > 299) {
    return std::nullopt;
  }
  const auto contentType = response.header("Content-Type");
  // Searched for within the value, because parameters such as a charset may follow the type.
  if (!contentType || Unicode::lowercased(*contentType).find("text/event-stream") == std::string::npos) {
    return std::nullopt;
  }

  // The endpoint wait starts only now that the GET has been answered, and it never passes the
  // deadline: with a wait of 5 seconds and 3 seconds left, the limit is 3 seconds away.
  const Duration endpointLimit = std::min(exchange.clock.now() + endpointWait, deadline);
  Handshake handshake(exchange, *stream, url, headers, deadline, endpointLimit);
  auto outcome = handshake.run(fetchTools);
  if (outcome) {
    return std::move(outcome).value();
  }
  const HTTPFailure& failure = outcome.error();
  // Before the endpoint event, any failure means that this transport is not in use, whether the
  // stream ended, broke or stayed silent. After it, every failure but a foreign endpoint is the
  // server's result.
  if (!handshake.endpointSeen() || failure.kind() == HTTPFailure::Kind::foreignEndpoint) {
    return std::nullopt;
  }
  return broken(failure, known);
}

} // namespace torvik::SSEProbe
