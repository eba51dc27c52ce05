/*
 * Checks how proxy settings are read from a map of environment variables and how a proxy is chosen
 * for a URL. A table drives ProxySettings::from, and a second test builds the settings by hand and
 * asks proxyFor. In both, an empty string means that no proxy is used.
 */
#include "probe/ProxySettings.h"

#include <gtest/gtest.h>

namespace torvik::proxy_settings_test {
namespace {

// Stands alone when the user has no list and is appended to one that exists, so that local servers
// are reached directly; a list of just "*" stays as it is.
constexpr const char* kLoopback = "localhost,127.0.0.1,::1";

TEST(ProxySettings, ReadsTheVariablesAsCurlDoes) {
  struct Case {
    const char* name;
    TextMap environment;
    ProxySettings expected;
  };
  const Case cases[] = {
      {"nothing set", {}, {"", "", kLoopback}},
      {"lower-case proxies",
       {{"http_proxy", "http://p:1"}, {"https_proxy", "http://q:2"}},
       {"http://p:1", "http://q:2", kLoopback}},
      // A CGI server sets HTTP_PROXY from a request's Proxy header: curl never takes it.
      {"upper-case HTTP_PROXY is not read", {{"HTTP_PROXY", "http://p:1"}}, {"", "", kLoopback}},
      {"HTTPS_PROXY serves https", {{"HTTPS_PROXY", "http://q:2"}}, {"", "http://q:2", kLoopback}},
      {"lower case first",
       {{"https_proxy", "http://lower:2"}, {"HTTPS_PROXY", "http://upper:2"}},
       {"", "http://lower:2", kLoopback}},
      {"all_proxy for either scheme",
       {{"all_proxy", "socks5://s:3"}, {"https_proxy", "http://q:2"}},
       {"socks5://s:3", "http://q:2", kLoopback}},
      {"ALL_PROXY after all_proxy",
       {{"ALL_PROXY", "http://upper:3"}, {"all_proxy", "http://lower:3"}},
       {"http://lower:3", "http://lower:3", kLoopback}},
      {"an empty value counts as unset",
       {{"http_proxy", ""}, {"ALL_PROXY", "http://a:3"}, {"no_proxy", ""}, {"NO_PROXY", "corp.test"}},
       {"http://a:3", "http://a:3", std::string("corp.test,") + kLoopback}},
      {"the user's list keeps its hosts",
       {{"NO_PROXY", "127.0.0.2,.corp.test"}},
       {"", "", std::string("127.0.0.2,.corp.test,") + kLoopback}},
      {"lower-case no_proxy first",
       {{"no_proxy", "a.test"}, {"NO_PROXY", "b.test"}},
       {"", "", std::string("a.test,") + kLoopback}},
      // curl takes "*" for every host only when it is the whole list.
      {"every host", {{"no_proxy", "*"}}, {"", "", "*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProxySettings settings = ProxySettings::from(c.environment);
    EXPECT_EQ(settings.http, c.expected.http);
    EXPECT_EQ(settings.https, c.expected.https);
    EXPECT_EQ(settings.noProxy, c.expected.noProxy);
  }
}

TEST(ProxySettings, ChoosesByTheURLsScheme) {
  const ProxySettings settings{"http://p:1", "http://q:2", kLoopback};
  EXPECT_EQ(settings.proxyFor("http://h/mcp"), "http://p:1");
  // The scheme is compared whole and without regard to case, so httpx and an address without a
  // scheme get no proxy.
  EXPECT_EQ(settings.proxyFor("HTTPS://h/mcp"), "http://q:2");
  EXPECT_EQ(settings.proxyFor("httpx://h/mcp"), "");
  EXPECT_EQ(settings.proxyFor("h/mcp"), "");
}

} // namespace
} // namespace torvik::proxy_settings_test
