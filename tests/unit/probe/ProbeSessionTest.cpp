/*
 * Checks how a request is carried through redirects and how the URL rules behind that behave.
 * ProbeSession::send runs against a fake client whose handler answers with redirects, and the
 * recorded requests show which hops were made and what they carried. A manual clock, moved by the
 * handler, stands for slow servers. The last two tests cover the origin comparison and the
 * resolving of references as plain functions.
 */
#include "probe/ProbeSession.h"

#include "FakeHTTPClient.h"
#include "probe/SSEProbe.h"
#include "probe/URLReference.h"

#include <chrono>
#include <gtest/gtest.h>

namespace torvik::probe_session_test {
namespace {

using test::FakeAnswer;
using test::FakeHTTPClient;
using test::ManualClock;

// Location may be relative; it is passed on as given.
FakeAnswer redirect(int64_t status, std::string location) {
  FakeAnswer answer = FakeAnswer::empty(status);
  answer.headers = {{"location", std::move(location)}};
  return answer;
}

TEST(ProbeSession, FollowsRedirectsOnlyToTheSameOrigin) {
  struct Case {
    const char* name;
    const char* location;
    int64_t finalStatus;
    std::size_t requests;
  };
  const Case cases[] = {
      {"another path", "/next", 200, 2},
      {"localhost for 127.0.0.1", "http://localhost:8080/next", 200, 2},
      {"another host", "http://example.org:8080/next", 307, 1},
      {"another scheme", "https://127.0.0.1:8080/next", 307, 1},
      {"another port", "http://127.0.0.1:8081/next", 307, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock clock;
    FakeHTTPClient client(clock, [&c](const HTTPRequest& request) {
      return request.url == "http://127.0.0.1:8080/mcp" ? redirect(307, c.location) : FakeAnswer::empty(200);
    });
    ProbeSession session(client, clock, {});
    HTTPRequest request;
    request.method = "POST";
    request.url = "http://127.0.0.1:8080/mcp";
    request.body = "{}";
    // These credentials travel with every hop that is followed, which is why the origin matters.
    request.headers = {{"Authorization", "Bearer secret"}};
    auto answer = session.send(request);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer.value()->response().status, c.finalStatus);
    const auto sent = client.requests();
    ASSERT_EQ(sent.size(), c.requests);
    if (sent.size() == 2) {
      // 307 keeps the method, the body and the headers.
      EXPECT_EQ(sent[1].method, "POST");
      EXPECT_EQ(sent[1].body, "{}");
      EXPECT_EQ(sent[1].headers, request.headers);
    }
  }
}

TEST(ProbeSession, SeeOtherContinuesAsAGetWithoutBody) {
  ManualClock clock;
  FakeHTTPClient client(clock, [](const HTTPRequest& request) {
    return request.url.ends_with("/mcp") ? redirect(303, "/done") : FakeAnswer::empty(200);
  });
  ProbeSession session(client, clock, {});
  HTTPRequest request{"POST", "http://h/mcp", {{"Content-Type", "application/json"}, {"X", "1"}}, "{}"};
  ASSERT_TRUE(session.send(request).has_value());
  const auto second = client.requests().at(1);
  EXPECT_EQ(second.method, "GET");
  EXPECT_EQ(second.url, "http://h/done");
  EXPECT_TRUE(second.body.empty());
  // Content-Type described the body and goes with it; unrelated headers stay.
  EXPECT_EQ(second.headers, (HTTPHeaderList{{"X", "1"}}));
}

TEST(ProbeSession, EndlessRedirectsFail) {
  ManualClock clock;
  // Each hop is answered with a redirect to the same origin, so only the limit can end the chain.
  FakeHTTPClient client(clock, [](const HTTPRequest&) { return redirect(302, "/again"); });
  ProbeSession session(client, clock, {});
  const auto answer = session.send(HTTPRequest{"GET", "http://h/mcp", {}, {}});
  ASSERT_FALSE(answer.has_value());
  // The first request is not a redirect, hence one more than the limit.
  EXPECT_EQ(client.requests().size(), static_cast<std::size_t>(ProbeSession::kMaxRedirects + 1));
}

TEST(ProbeSession, RedirectsShareTheTimeOutOfTheRequest) {
  // A server that answers each hop slowly must not stretch the request past its own time-out.
  ManualClock clock;
  // The handler moves the clock while it answers, so the session sees 40 ms pass during the first
  // hop.
  FakeHTTPClient client(clock, [&clock](const HTTPRequest& request) {
    if (request.url.ends_with("/mcp")) {
      clock.advance(std::chrono::milliseconds(40));
      return redirect(307, "/next");
    }
    return FakeAnswer::empty(200);
  });
  ProbeSession session(client, clock, {});
  HTTPRequest request{"POST", "http://h/mcp", {}, "{}"};
  request.timeout = std::chrono::seconds(2);
  ASSERT_TRUE(session.send(request).has_value());
  const auto sent = client.requests();
  ASSERT_EQ(sent.size(), 2u);
  // The second hop gets what is left: 2000 ms less 40 ms is 1960 ms.
  EXPECT_EQ(sent[1].timeout, request.timeout - std::chrono::milliseconds(40));

  // A hop that used the whole time-out ends the request as timed out, without another hop.
  FakeHTTPClient slow(clock, [&clock](const HTTPRequest& hop) {
    clock.advance(std::chrono::seconds(2));
    return hop.url.ends_with("/mcp") ? redirect(307, "/next") : FakeAnswer::empty(200);
  });
  ProbeSession slowSession(slow, clock, {});
  const auto late = slowSession.send(request);
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().description({}), NetworkError::timedOut().description);
  EXPECT_EQ(slow.requests().size(), 1u);
}

TEST(SSEProbeOrigin, SameOrigin) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"http://127.0.0.1:3000/x", "http://localhost:3000/y", true},
      {"http://[::1]:3000/x", "http://LOCALHOST:3000", true},
      {"http://h/x", "http://h:80/y", true},
      {"https://h/x", "https://h:443/y", true},
      {"HTTP://H/x", "http://h/y", true},
      {"https://h/x", "http://h/x", false},
      {"http://h:8080/x", "http://h/x", false},
      {"http://h/x", "http://g/x", false},
      {"ftp://h/x", "ftp://h/x", false},
      {"/relative", "http://h/x", false},
      {"http:///x", "http:///x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(SSEProbe::isSameOrigin(c.a, c.b), c.same);
  }
}

TEST(URLReference, ResolvesReferencesAgainstTheServerURL) {
  struct Case {
    const char* reference;
    const char* resolved;
  };
  // The base path is /a/sse. A plain name replaces its last segment, "../m" also climbs out of /a,
  // and a bare query keeps the path. "//other:4/p" takes only the scheme from the base. Dot
  // segments are removed even from an absolute reference.
  const Case cases[] = {
      {"/messages?session=1", "http://h:3/messages?session=1"},
      {"messages", "http://h:3/a/messages"},
      {"../m", "http://h:3/m"},
      {"?q=2", "http://h:3/a/sse?q=2"},
      {"//other:4/p", "http://other:4/p"},
      {"https://x/y/./z", "https://x/y/z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    EXPECT_EQ(URLReference::resolve("http://h:3/a/sse", c.reference), c.resolved);
  }
  // A reference with a space, or a base that is not absolute, gives no URL at all.
  EXPECT_FALSE(URLReference::resolve("http://h/", "has space"));
  EXPECT_FALSE(URLReference::resolve("relative/base", "x"));
}

} // namespace
} // namespace torvik::probe_session_test
