#include "probe/ProxySettings.h"

#include <initializer_list>

namespace torvik {

namespace {

// Added to every list: a server on this computer is never reached through a proxy.
constexpr std::string_view kLoopbackNames = "localhost,127.0.0.1,::1";

// The first of the variables that is set to something.
std::string firstSet(const TextMap& environment, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const auto found = environment.find(name);
    if (found != environment.end() && !found->second.empty()) {
      return found->second;
    }
  }
  return {};
}

bool hasScheme(std::string_view url, std::string_view scheme) {
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') {
    return false;
  }
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    const char c = url[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c) != scheme[i]) {
      return false;
    }
  }
  return true;
}

} // namespace

ProxySettings ProxySettings::from(const TextMap& environment) {
  ProxySettings settings;
  settings.http = firstSet(environment, {"http_proxy", "all_proxy", "ALL_PROXY"});
  settings.https = firstSet(environment, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
  const std::string user = firstSet(environment, {"no_proxy", "NO_PROXY"});
  if (user == "*") {
    settings.noProxy = user; // curl honours "*" (every host) only as the whole list
  } else if (user.empty()) {
    settings.noProxy = kLoopbackNames;
  } else {
    settings.noProxy = user + "," + std::string(kLoopbackNames);
  }
  return settings;
}

const std::string& ProxySettings::proxyFor(std::string_view url) const {
  static const std::string none;
  if (hasScheme(url, "https")) {
    return https;
  }
  return hasScheme(url, "http") ? http : none;
}

} // namespace torvik
