#pragma once

#include "platform/TextMap.h"

#include <string>
#include <string_view>

namespace torvik {

/// The proxies that the environment names and the hosts reached without one, read as libcurl
/// reads them, so that a probe goes where curl itself would go. Read once, when the HTTP client is
/// made, and handed to libcurl with every request, so libcurl never reads the environment itself.
struct ProxySettings {
  std::string http;  ///< the proxy of http URLs; empty: none
  std::string https; ///< the proxy of https URLs; empty: none
  /// The user's no-proxy list with the loopback names added: a loopback server is never reached
  /// through a proxy.
  std::string noProxy;

  /// The settings of an environment: `http_proxy` (curl reads no upper-case form of it), then
  /// `https_proxy` and `HTTPS_PROXY`, each falling back on `all_proxy` and `ALL_PROXY`; the user's
  /// list from `no_proxy`, else `NO_PROXY`. An empty value counts as unset, as it does for curl.
  static ProxySettings from(const TextMap& environment);
  /// The proxy of a URL by its scheme; empty for none.
  const std::string& proxyFor(std::string_view url) const;

  bool operator==(const ProxySettings&) const = default;
};

} // namespace torvik
