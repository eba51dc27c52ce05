#include "probe/HTTPProbe.h"

#include "masking/SecretMask.h"
#include "model/SecretMaskConfig.h"
#include "platform/Json.h"
#include "platform/MonotonicClock.h"
#include "platform/URLComponents.h"
#include "probe/HeadersHelper.h"
#include "probe/MCPJSONRPC.h"
#include "probe/ProbeSession.h"
#include "probe/SSEProbe.h"

#include <cmath>

namespace torvik::HTTPProbe {

namespace {

using nlohmann::json;

struct Initialized {
  json answer;
  std::optional<std::string> sessionId;
  std::string version;
};

ProbeResult broken(std::string reason, bool transient = false, bool needsAttention = false) {
  ProbeResult result;
  result.state = HealthState::broken;
  result.failureReason = std::move(reason);
  result.transientFailure = transient;
  result.needsAttention = needsAttention;
  return result;
}

ProbeResult broken(const HTTPFailure& failure, const std::vector<std::string>& known) {
  return broken(failure.description(known), isTransient(failure), failure.needsAttention());
}

HTTPOutcome<PostResult> postInitialize(Exchange& exchange,
                                       const std::string& url,
                                       const TextMap& headers,
                                       Duration deadline,
                                       std::string_view version) {
  const std::string body = Json::dump(MCPJSONRPC::initializeRequest(MCPJSONRPC::kInitializeID, version));
  return postJSON(exchange, url, body, headers, deadline, true, kInitializeCap);
}

HTTPOutcome<Initialized> retried(Exchange& exchange,
                                 const std::string& url,
                                 const TextMap& headers,
                                 Duration deadline,
                                 const std::string& version) {
  auto second = postInitialize(exchange, url, headers, deadline, version);
  if (!second) {
    return Unexpected(second.error());
  }
  PostResult& answer = second.value();
  std::string negotiated = MCPJSONRPC::negotiatedVersion(answer.json, version);
  return Initialized{std::move(answer.json), std::move(answer.sessionId), std::move(negotiated)};
}

// `initialize`, once more with another protocol version when the server names one, also inside
// the body of an HTTP error.
HTTPOutcome<Initialized>
initialize(Exchange& exchange, const std::string& url, const TextMap& headers, Duration deadline) {
  using MCPJSONRPC::kFirstProtocolVersion;
  auto first = postInitialize(exchange, url, headers, deadline, kFirstProtocolVersion);
  if (first) {
    PostResult& answer = first.value();
    if (auto version = MCPJSONRPC::retryVersion(answer.json, kFirstProtocolVersion)) {
      return retried(exchange, url, headers, deadline, *version);
    }
    std::string negotiated = MCPJSONRPC::negotiatedVersion(answer.json, kFirstProtocolVersion);
    return Initialized{std::move(answer.json), std::move(answer.sessionId), std::move(negotiated)};
  }
  const auto& error = first.error().probeError();
  if (error && error->kind() == ProbeError::Kind::httpError) {
    if (const auto body = Json::parseObject(error->text())) {
      if (auto version = MCPJSONRPC::retryVersion(*body, kFirstProtocolVersion)) {
        return retried(exchange, url, headers, deadline, *version);
      }
    }
  }
  return Unexpected(first.error());
}

void closeSession(Exchange& exchange, const std::string& url, const TextMap& headers) {
  HTTPRequest request;
  request.method = "DELETE";
  request.url = url;
  request.timeout = kCloseTimeout;
  for (const auto& [name, value] : headers) {
    request.headers.emplace_back(name, value);
  }
  auto answer = exchange.session.send(std::move(request));
  if (answer) {
    // Read the short answer so the connection is left clean; its content does not matter.
    (void)collect(*answer.value(), kErrorBodyLimit, exchange.clock, exchange.clock.now() + kCloseTimeout,
                  false);
  }
}

// The outcome of the streamable HTTP handshake, and whether the POST of `initialize` was refused
// as a server of only the older HTTP+SSE transport refuses it (400, 404 or 405).
struct StreamableAttempt {
  ProbeResult result;
  bool mayBeOlderTransport = false;
};

bool refusedAsOlderTransport(const HTTPFailure& failure) {
  const auto& error = failure.probeError();
  if (!error || error->kind() != ProbeError::Kind::httpError) {
    return false;
  }
  const int64_t status = error->status();
  return status == 400 || status == 404 || status == 405;
}

// The streamable HTTP handshake, closing the session the server opened.
StreamableAttempt streamable(const ServerConfig& config,
                             const std::vector<std::string>& known,
                             const std::string& url,
                             bool fetchTools,
                             Duration deadline,
                             Exchange& exchange) {
  auto initialized = initialize(exchange, url, config.headers, deadline);
  if (!initialized) {
    return {broken(initialized.error(), known), refusedAsOlderTransport(initialized.error())};
  }
  if (auto rejected = MCPJSONRPC::validateInitializeResponse(initialized.value().answer)) {
    return {broken(HTTPFailure(*rejected), known)};
  }
  TextMap session = config.headers;
  session.emplace("MCP-Protocol-Version", initialized.value().version);
  const auto& sessionId = initialized.value().sessionId;
  if (sessionId) {
    session["Mcp-Session-Id"] = *sessionId;
  }

  // A server that does not take the notification may still list its tools.
  (void)postJSON(exchange, url, Json::dump(MCPJSONRPC::initializedNotification()), session, deadline, false,
                 kNotificationCap);

  ProbeResult result;
  result.state = HealthState::healthy;
  if (fetchTools) {
    const std::string body = Json::dump(MCPJSONRPC::toolsListRequest(MCPJSONRPC::kToolsListID));
    auto listed = postJSON(exchange, url, body, session, deadline, true, kToolsListCap);
    if (!listed) {
      result = broken(listed.error(), known);
    } else if (auto tools = MCPJSONRPC::parseTools(listed.value().json)) {
      result.tools = std::move(tools).value();
    } else {
      const ProbeFailure& failure = tools.error();
      result =
          failure.error() ? broken(HTTPFailure(*failure.error()), known) : broken(failure.description(known));
    }
  }
  if (sessionId) {
    closeSession(exchange, url, session);
  }
  return {result};
}

// The older transport after a failed first attempt: its result only when it is healthy.
std::optional<ProbeResult> olderTransportOnceMore(const ServerConfig& config,
                                                  const std::vector<std::string>& known,
                                                  const std::string& url,
                                                  bool fetchTools,
                                                  Duration deadline,
                                                  Exchange& exchange) {
  const Duration left = deadline - exchange.clock.now();
  if (left <= Duration::zero()) {
    return std::nullopt;
  }
  auto second = SSEProbe::probe(exchange, url, config.headers, known, fetchTools, deadline, left);
  if (second && second->state == HealthState::healthy) {
    return second;
  }
  return std::nullopt;
}

} // namespace

ProbeResult
probeResolved(const ServerConfig& config, bool fetchTools, Duration deadline, Exchange& exchange) {
  // What the server says is masked with what its entry holds, its final headers included, before
  // any of it is cut to a quote.
  const std::vector<std::string> known = SecretMask::knownSecrets(config);
  // An empty text is no URL either: it would only reach the network layer as a malformed one.
  if (!config.url || config.url->empty() || !URLComponents::parse(*config.url)) {
    return broken(ProbeError::invalidURL(config.url.value_or("")).message(known));
  }
  const std::string& url = *config.url;
  const bool sse = config.transport == TransportKind::sse;
  if (sse) {
    if (auto result =
            SSEProbe::probe(exchange, url, config.headers, known, fetchTools, deadline, kFirstEndpointWait)) {
      return *result;
    }
  }
  StreamableAttempt first = streamable(config, known, url, fetchTools, deadline, exchange);
  const ProbeResult& result = first.result;
  if (result.state == HealthState::healthy || result.needsAttention) {
    return result;
  }
  // An entry that declares `http` is used by its agent over streamable HTTP alone: its HTTP
  // result stands. One whose transport was only inferred from its URL may be an older server,
  // which clients reach over HTTP+SSE when the POST is refused the way the MCP protocol's
  // backwards-compatibility rule names (a common shape: a URL ending in "/sse").
  if (!sse && !(config.transportInferred && first.mayBeOlderTransport)) {
    return result;
  }
  return olderTransportOnceMore(config, known, url, fetchTools, deadline, exchange).value_or(result);
}

ProbeResult
probe(const ServerConfig& config, bool fetchTools, const Services& services, std::stop_token stop) {
  const Duration deadline = services.clock.now() + std::chrono::duration_cast<Duration>(
                                                       std::chrono::duration<double>(kDeadlineSeconds));
  ProbeSession session(services.http, services.clock, stop);
  Exchange exchange{session, services.clock};
  if (!config.headersHelper || config.headersHelper->empty()) {
    return probeResolved(config, fetchTools, deadline, exchange);
  }

  auto limit = timeoutInterval(services.clock, deadline, kHelperCap);
  if (!limit) {
    return broken(ProbeError::timeout(kDeadlineSeconds).message({}), true);
  }
  const auto whole = std::chrono::seconds(static_cast<int64_t>(std::floor(limit.value())));
  const HeadersHelper::Services helperServices{services.processes, services.clock};
  auto helped = HeadersHelper::run(*config.headersHelper, config.name, config.url.value_or(""), config.env,
                                   config.projectPath, whole, helperServices, stop);
  if (!helped) {
    return broken(helped.error().description(SecretMask::knownSecrets(config)));
  }
  const TextMap& produced = helped.value();
  ProbeResult result = probeResolved(config.withHeaders(HeadersHelper::merge(config.headers, produced)),
                                     fetchTools, deadline, exchange);
  if (result.failureReason) {
    // What the helper produced is a credential as a rule; no failure text may quote it.
    result.failureReason = SecretMask::scrub(*result.failureReason, SecretMask::knownSecrets({}, produced));
  }
  result.slowStartSeconds.reset();
  result.appWasClosed = false;
  return result;
}

} // namespace torvik::HTTPProbe
