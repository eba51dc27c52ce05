#pragma once

#include "platform/MonotonicClock.h"
#include "probe/HTTPClient.h"

#include <memory>
#include <stop_token>
#include <string_view>

namespace torvik {

/// The connections of one HTTP probe, with the probes' redirect rule: a redirect is followed only
/// when it stays on the origin the request started with, so headers that carry credentials never
/// reach another server. A refused redirect is handed back as the answer (a 3xx status). Sends no
/// cookies. Every connection closes when the session is destroyed.
class ProbeSession {
public:
  /// Most redirects followed for one request.
  static constexpr int kMaxRedirects = 16;

  /// The clock times the redirect hops of one request; it must outlive the session.
  ProbeSession(HTTPClient& client, const MonotonicClock& clock, std::stop_token stop);

  /// Sends the request, following same-origin redirects within its one time-out, and waits for the
  /// final answer's head.
  HTTPOutcome<std::unique_ptr<HTTPStream>> send(HTTPRequest request);

  /// True when a redirect from the first URL of a request to the proposed URL may be followed.
  static bool followsRedirect(std::string_view first, std::string_view proposed);

private:
  std::unique_ptr<HTTPSession> m_session;
  const MonotonicClock& m_clock;
};

} // namespace torvik
