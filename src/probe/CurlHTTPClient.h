#pragma once

#include "platform/TextMap.h"
#include "probe/HTTPClient.h"
#include "probe/ProxySettings.h"

#include <memory>

namespace torvik {

/// HTTP through libcurl. Every session has its own connection cache, so a probe that ends leaves
/// no connection open. No transfer follows a redirect by itself (the caller decides), none keeps
/// cookies, and none raises a signal. Bodies are handed out as they arrive; a reader that falls
/// behind pauses its transfer instead of letting the buffer grow. Proxies are those of the
/// environment, read once when the client is made (`ProxySettings`).
class CurlHTTPClient final : public HTTPClient {
public:
  /// Initialises libcurl once per process; the proxies are the process environment's.
  CurlHTTPClient();
  /// The proxies of the given environment instead.
  explicit CurlHTTPClient(const TextMap& environment);
  std::unique_ptr<HTTPSession> makeSession(std::stop_token stop = {}) override;

private:
  std::shared_ptr<const ProxySettings> m_proxies;
};

} // namespace torvik
