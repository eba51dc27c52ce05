#pragma once

#include "probe/HTTPClient.h"

namespace torvik {

/// HTTP through libcurl. Every session has its own connection cache, so a probe that ends leaves
/// no connection open. No transfer follows a redirect by itself (the caller decides), none keeps
/// cookies, and none raises a signal. Bodies are handed out as they arrive; a reader that falls
/// behind pauses its transfer instead of letting the buffer grow.
class CurlHTTPClient final : public HTTPClient {
public:
  /// Initialises libcurl once per process.
  CurlHTTPClient();
  std::unique_ptr<HTTPSession> makeSession(std::stop_token stop = {}) override;
};

} // namespace torvik
