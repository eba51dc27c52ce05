// The HTTP probes against real servers on loopback ports: the npm MCP server in its streamable
// HTTP and HTTP+SSE modes, and the fixture server for what a real server does not show.

#include "HTTPTestServer.h"
#include "probe/HTTPProbe.h"
#include "probe/ProbeSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace torvik::http_probe_e2e_test {
namespace {

using e2e::EverythingServer;
using e2e::FixtureServer;
using ::testing::HasSubstr;

ServerConfig config(TransportKind transport, std::string url) {
  ServerConfig server;
  server.id = "test:" + url;
  server.name = "remote";
  server.transport = transport;
  server.url = std::move(url);
  return server;
}

class HTTPProbeE2E : public ::testing::Test {
protected:
  ProbeResult probe(const ServerConfig& server, bool fetchTools = true) {
    const HTTPProbe::Services services{rig.http, rig.clock, rig.processes};
    return HTTPProbe::probe(server, fetchTools, services);
  }

  static bool hasTool(const ProbeResult& result, std::string_view name) {
    if (!result.tools) {
      return false;
    }
    for (const auto& tool : *result.tools) {
      if (tool.name == name) {
        return true;
      }
    }
    return false;
  }

  static int countRequests(const FixtureServer& server, std::string_view method, std::string_view path) {
    int count = 0;
    for (const auto& line : server.requests()) {
      if (line.find("\"method\": \"" + std::string(method) + "\"") != std::string::npos &&
          line.find("\"path\": \"" + std::string(path)) != std::string::npos) {
        ++count;
      }
    }
    return count;
  }

  // The server's log reaches us through a pipe and a reader thread: give a request that was sent
  // a moment to show up before counting it.
  static int
  awaitRequests(const FixtureServer& server, std::string_view method, std::string_view path, int wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int count = countRequests(server, method, path);
    while (count < wanted && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      count = countRequests(server, method, path);
    }
    return count;
  }

  e2e::ProbeRig rig;
};

TEST_F(HTTPProbeE2E, StreamableServerIsHealthyWithToolsAndItsSessionIsClosed) {
  EverythingServer server("streamableHttp");
  const auto result =
      probe(config(TransportKind::http, "http://127.0.0.1:" + std::to_string(server.port()) + "/mcp"));
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  EXPECT_TRUE(hasTool(result, "echo"));
  // The server logs the DELETE that ends the session.
  EXPECT_TRUE(server.process().waitForText("session termination", std::chrono::seconds(5)))
      << server.process().output();
}

TEST_F(HTTPProbeE2E, LegacySSEServerIsHealthyWithTools) {
  EverythingServer server("sse");
  const auto result =
      probe(config(TransportKind::sse, "http://localhost:" + std::to_string(server.port()) + "/sse"));
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  EXPECT_TRUE(hasTool(result, "echo"));
}

TEST_F(HTTPProbeE2E, AURLOnlyEntryOfALegacySSEServerIsHealthyWithTools) {
  // Entries like {"url": "http://host/sse"} read as streamable HTTP; the server refuses the POST and
  // the probe goes on with the older transport, as the MCP protocol's compatibility rule says.
  EverythingServer server("sse");
  ServerConfig urlOnly =
      config(TransportKind::http, "http://localhost:" + std::to_string(server.port()) + "/sse");
  urlOnly.transportInferred = true;
  const auto result = probe(urlOnly);
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  EXPECT_TRUE(hasTool(result, "echo"));
}

TEST_F(HTTPProbeE2E, AnEntryThatDeclaresHTTPGetsTheHTTPResultOfAnSSEOnlyServer) {
  // An agent that declares http speaks streamable HTTP alone: the server is broken for it, and
  // the older transport is not tried.
  FixtureServer server;
  ASSERT_GT(server.port(), 0) << server.process().output();
  const auto declared = probe(config(TransportKind::http, server.url("/legacy/sse")));
  EXPECT_EQ(declared.state, HealthState::broken);
  EXPECT_EQ(declared.failureReason.value_or(""), "HTTP 404: {\"error\": \"no such path\"}");
  EXPECT_FALSE(declared.transientFailure);
  EXPECT_FALSE(declared.needsAttention);

  ServerConfig urlOnly = config(TransportKind::http, server.url("/legacy/sse"));
  urlOnly.transportInferred = true;
  const auto inferred = probe(urlOnly);
  EXPECT_EQ(inferred.state, HealthState::healthy) << inferred.failureReason.value_or("");
  // The log keeps the order of the requests: once the last answer's POST is in, so is every
  // request before it. One GET, the URL-only entry's.
  EXPECT_EQ(awaitRequests(server, "POST", "/legacy/messages", 3), 3);
  EXPECT_EQ(countRequests(server, "GET", "/legacy/sse"), 1);
  EXPECT_EQ(countRequests(server, "POST", "/legacy/sse"), 2);
}

TEST_F(HTTPProbeE2E, SSEConfigAgainstAStreamableServerFallsBackToStreamableHTTP) {
  EverythingServer server("streamableHttp");
  const auto start = std::chrono::steady_clock::now();
  const auto result =
      probe(config(TransportKind::sse, "http://127.0.0.1:" + std::to_string(server.port()) + "/mcp"));
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  EXPECT_TRUE(hasTool(result, "echo"));
  // The GET is answered 400 at once: no endpoint wait before the fall-back.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(HTTPProbeE2E, ToolsAreNotListedWhenNotWanted) {
  EverythingServer server("streamableHttp");
  const auto result =
      probe(config(TransportKind::http, "http://127.0.0.1:" + std::to_string(server.port()) + "/mcp"), false);
  EXPECT_EQ(result.state, HealthState::healthy);
  EXPECT_FALSE(result.tools.has_value());
}

TEST_F(HTTPProbeE2E, FixtureAnswersAndSessionHeaders) {
  FixtureServer server;
  ASSERT_GT(server.port(), 0) << server.process().output();
  const auto result = probe(config(TransportKind::http, server.url("/mcp/json")));
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  EXPECT_TRUE(hasTool(result, "add"));
  EXPECT_EQ(awaitRequests(server, "DELETE", "/mcp/json", 1), 1);
  int withSession = 0;
  for (const auto& line : server.requests()) {
    if (line.find("\"Mcp-Session-Id\": \"fixture-session\"") != std::string::npos &&
        line.find("\"MCP-Protocol-Version\": \"2024-11-05\"") != std::string::npos) {
      ++withSession;
    }
  }
  EXPECT_EQ(withSession, 3); // notification, tools/list and DELETE
  // Cookies are never sent.
  for (const auto& line : server.requests()) {
    EXPECT_THAT(line, ::testing::Not(HasSubstr("Cookie")));
  }
}

TEST_F(HTTPProbeE2E, FixtureScenarios) {
  FixtureServer server;
  ASSERT_GT(server.port(), 0) << server.process().output();
  struct Case {
    const char* name;
    TransportKind transport;
    const char* path;
    HealthState state;
    const char* reason;
    bool needsAttention;
  };
  const Case cases[] = {
      {"401 needs a sign-in", TransportKind::http, "/auth/401", HealthState::broken,
       "Needs authentication (HTTP 401)", true},
      {"403 needs a sign-in, also for sse", TransportKind::sse, "/auth/403", HealthState::broken,
       "Needs authentication (HTTP 403)", true},
      {"same-origin redirect is followed", TransportKind::http, "/redirect/same", HealthState::healthy, "",
       false},
      {"cross-origin redirect is refused", TransportKind::http, "/redirect/cross", HealthState::broken,
       "HTTP 307", false},
      {"answers split over data lines", TransportKind::http, "/mcp/sse", HealthState::healthy, "", false},
      {"answer for another request", TransportKind::http, "/other-id", HealthState::broken,
       "Protocol error: The answer was for another request", false},
      {"version retry from an HTTP error body", TransportKind::http, "/version-retry", HealthState::healthy,
       "", false},
      {"legacy stream with multi-line data", TransportKind::sse, "/legacy/sse", HealthState::healthy, "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const auto result = probe(config(c.transport, server.url(c.path)));
    EXPECT_EQ(result.state, c.state) << result.failureReason.value_or("");
    EXPECT_EQ(result.failureReason.value_or(""), c.reason);
    EXPECT_EQ(result.needsAttention, c.needsAttention);
    if (c.state == HealthState::healthy) {
      EXPECT_TRUE(hasTool(result, "echo"));
    }
    // None of these waits for a stream to end (the fixture keeps its streams open for 8 s) or for
    // the deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  EXPECT_EQ(countRequests(server, "POST", "/auth/403"), 0); // the GET's 403 ended the probe
}

TEST_F(HTTPProbeE2E, ForeignEndpointIsNeverPostedTo) {
  FixtureServer server;
  ASSERT_GT(server.port(), 0);
  const auto result = probe(config(TransportKind::sse, server.url("/legacy/foreign")));
  // Not HTTP+SSE after all; the streamable attempt on the same URL fails.
  EXPECT_EQ(result.state, HealthState::broken);
  EXPECT_EQ(result.failureReason.value_or(""), "HTTP 404: {\"error\": \"no such path\"}");
  EXPECT_EQ(countRequests(server, "POST", "/legacy/messages"), 0);
}

TEST_F(HTTPProbeE2E, BodyTricklingPastTheDeadlineTimesOut) {
  FixtureServer server;
  ASSERT_GT(server.port(), 0);
  ProbeSession session(rig.http, rig.clock, {});
  HTTPProbe::Exchange exchange{session, rig.clock};
  const auto deadline = rig.clock.now() + std::chrono::milliseconds(1500);
  const auto start = std::chrono::steady_clock::now();
  const auto answer = HTTPProbe::postJSON(exchange, server.url("/trickle"), R"({"jsonrpc":"2.0","id":1})", {},
                                          deadline, true, 10);
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().isTransient());
  EXPECT_EQ(answer.error().description({}), "The request timed out.");
  // The server trickles for 18 s: the request ended at its own deadline, long before that.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(HTTPProbeE2E, CancellationEndsAProbeAtOnce) {
  FixtureServer server;
  ASSERT_GT(server.port(), 0);
  std::stop_source stop;
  std::jthread canceller([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const HTTPProbe::Services services{rig.http, rig.clock, rig.processes};
  const auto result =
      HTTPProbe::probe(config(TransportKind::http, server.url("/trickle")), true, services, stop.get_token());
  EXPECT_EQ(result.state, HealthState::broken);
  EXPECT_EQ(result.failureReason.value_or(""), "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)); // not the 10 s deadline
}

TEST_F(HTTPProbeE2E, HeaderValueWithALineBreakIsNeverSent) {
  FixtureServer server;
  ASSERT_GT(server.port(), 0);
  ServerConfig injected = config(TransportKind::http, server.url("/mcp/json"));
  injected.headers = {{"X-Team", "a\r\nX-Injected: 1"}};
  const auto result = probe(injected);
  EXPECT_EQ(result.state, HealthState::broken);
  EXPECT_EQ(result.failureReason.value_or(""), "Invalid HTTP header field: X-Team");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HTTPProbeE2E, NothingListeningIsAPlainConnectionFailure) {
  const int port = e2e::freePort();
  const auto result = probe(config(TransportKind::http, "http://127.0.0.1:" + std::to_string(port) + "/mcp"));
  EXPECT_EQ(result.state, HealthState::broken);
  EXPECT_EQ(result.failureReason.value_or(""), "Could not connect to the server.");
  EXPECT_FALSE(result.transientFailure);
}

TEST_F(HTTPProbeE2E, HeadersHelperValuesAreSentAndMaskedInFailures) {
  FixtureServer server;
  ASSERT_GT(server.port(), 0);
  ServerConfig server401 = config(TransportKind::http, server.url("/auth/401"));
  server401.headersHelper = R"(printf '{"Authorization":"Bearer helper-token-0123456789abcdef"}')";
  auto result = probe(server401);
  EXPECT_EQ(result.failureReason.value_or(""), "Needs authentication (HTTP 401)");
  ServerConfig ok = config(TransportKind::http, server.url("/mcp/json"));
  ok.headersHelper = server401.headersHelper;
  ok.headers = {{"authorization", "static"}};
  result = probe(ok);
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  EXPECT_EQ(awaitRequests(server, "DELETE", "/mcp/json", 1), 1);
  int withHelperValue = 0;
  for (const auto& line : server.requests()) {
    EXPECT_THAT(line, ::testing::Not(HasSubstr("static")));
    withHelperValue += line.find("helper-token-0123456789abcdef") != std::string::npos ? 1 : 0;
  }
  EXPECT_GE(withHelperValue, 4);
}

} // namespace
} // namespace torvik::http_probe_e2e_test
