/*
 * Sends one HTTP request and follows its redirects itself, one hop per pass of a loop. Each pass
 * sends the current request, returns the answer unless it is a redirect that may be followed, and
 * otherwise rewrites the method, URL and remaining time for the next pass. The session's stop
 * token is handed over at construction and covers every hop.
 */
#include "probe/ProbeSession.h"

#include "probe/SSEProbe.h"
#include "probe/URLReference.h"

#include <chrono>

namespace torvik {

namespace {

bool isFollowedRedirect(int64_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

ProbeSession::ProbeSession(HTTPClient& client, const MonotonicClock& clock, std::stop_token stop)
    : m_session(client.makeSession(std::move(stop))), m_clock(clock) {}

bool ProbeSession::followsRedirect(std::string_view first, std::string_view proposed) {
  return !first.empty() && !proposed.empty() && SSEProbe::isSameOrigin(proposed, first);
}

HTTPOutcome<std::unique_ptr<HTTPStream>> ProbeSession::send(HTTPRequest request) {
  const std::string first = request.url;
  // The hops of a redirect make one request: together they get the time-out it was sent with.
  const auto started = m_clock.now();
  const auto budget = request.timeout;
  for (int hop = 0;; ++hop) {
    auto answer = m_session->send(request);
    if (!answer) {
      return answer;
    }
    const HTTPResponse& response = answer.value()->response();
    const auto location = response.header("Location");
    if (!isFollowedRedirect(response.status) || !location) {
      return answer;
    }
    // A relative Location is resolved against the current hop's URL, but the origin is compared
    // with the first URL, so a chain cannot drift away step by step.
    const auto target = URLReference::resolve(request.url, *location);
    if (!target || !followsRedirect(first, *target)) {
      return answer;
    }
    // Hop 0 is the original request, so 16 redirects are followed and a seventeenth is an error.
    if (hop >= kMaxRedirects) {
      return Unexpected(NetworkError{NetworkError::Code::tooManyRedirects, "too many HTTP redirects"});
    }
    // As browsers do: 303 always, and 301 or 302 after a POST, continue as a GET without a body.
    if (response.status == 303 ||
        ((response.status == 301 || response.status == 302) && request.method == "POST")) {
      if (request.method != "HEAD") {
        request.method = "GET";
      }
      request.body.clear();
      std::erase_if(request.headers,
                    [](const auto& header) { return headerValue({header}, "Content-Type").has_value(); });
    }
    // With a budget of 10 s and 4 s already used, the next hop gets 6 s. A zero or negative rest
    // must stop here and not be passed on as a time-out.
    const auto left = budget - (m_clock.now() - started);
    if (left <= std::chrono::nanoseconds::zero()) {
      return Unexpected(NetworkError::timedOut());
    }
    request.timeout = std::chrono::duration_cast<std::chrono::nanoseconds>(left);
    request.url = *target;
  }
}

} // namespace torvik
