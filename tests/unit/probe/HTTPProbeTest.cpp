/*
 * Runs HTTPProbe::probe against a scripted MCP server in memory and checks both the result and the
 * requests that were sent. A test adjusts a StreamableServer and the fixture's config, then calls
 * probe(), which installs that server as the fake client's handler; afterwards client.requests()
 * gives what went out, in order. No network is involved, but a headers helper is a real shell
 * command run through the process services. The client keeps its record for the whole test, so
 * tests that probe more than once have to count across it.
 */
#include "probe/HTTPProbe.h"

#include "FakeHTTPClient.h"
#include "masking/SecretMask.h"
#include "process/LiveRunners.h"
#include "process/PathResolver.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "process/ProcessRunner.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"

#include <gtest/gtest.h>

namespace torvik::http_probe_test {
namespace {

using nlohmann::json;
using test::FakeAnswer;
using test::FakeHTTPClient;
using test::ManualClock;

constexpr const char* kURL = "http://127.0.0.1:7000/mcp";

// A clock that moves one second on every reading, to run a headers helper out of time quickly.
class RushingClock final : public MonotonicClock {
public:
  // The increment comes first, so the first reading is 1001 s, the second 1002 s, and so on.
  Duration now() const override { return std::chrono::seconds(++m_ticks); }

private:
  // Mutable because now() is const, atomic so that readings from several threads still each get
  // their own second.
  mutable std::atomic<int64_t> m_ticks{1000};
};

// A streamable HTTP server on virtual time.
struct StreamableServer {
  // Without a value, initialize succeeds but its answer carries no session header.
  std::optional<std::string> sessionId = "s-1";
  int64_t initializeStatus = 200;
  std::string initializeError; // body of a failing initialize
  // An initialize that asks for another version is refused with a 400 whose message names this
  // one.
  std::string acceptedVersion = "2024-11-05";
  int64_t notificationStatus = 202;
  int64_t toolsStatus = 200;

  // DELETE and GET are answered before the body is parsed, since json::parse throws on an empty
  // body. The 405 for GET makes this a server that does not speak the older SSE transport.
  FakeAnswer handle(const HTTPRequest& request) {
    if (request.method == "DELETE") {
      return FakeAnswer::empty(200);
    }
    if (request.method == "GET") {
      return FakeAnswer::json(405, "{}");
    }
    const json message = json::parse(request.body);
    const std::string method = message.value("method", "");
    if (method == "initialize") {
      // A forced status wins over the version check, so it applies whatever version is offered.
      if (initializeStatus != 200) {
        return FakeAnswer::json(initializeStatus, initializeError);
      }
      const std::string version = message["params"]["protocolVersion"];
      if (version != acceptedVersion) {
        return FakeAnswer::json(400, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32602,"message":"use )" +
                                         acceptedVersion + R"("}})");
      }
      HTTPHeaderList headers;
      if (sessionId) {
        headers.emplace_back("Mcp-Session-Id", *sessionId);
      }
      // The id is fixed at 1 and the tool list below at 2; neither is copied from the request.
      return FakeAnswer::json(
          200, json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"protocolVersion", version}}}}.dump(),
          headers);
    }
    if (method == "notifications/initialized") {
      return FakeAnswer::empty(notificationStatus);
    }
    // Whatever is not initialize or its notification is taken for the tool list.
    if (toolsStatus != 200) {
      return FakeAnswer::json(toolsStatus, "no");
    }
    // The tool list comes as an event stream, unlike the plain JSON of initialize; the blank line
    // ends the event.
    return FakeAnswer::events(
        "data: {\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"tools\":[{\"name\":\"a\"}]}}\n\n");
  }
};

class HTTPProbeTest : public ::testing::Test {
protected:
  // The handler holds the server by reference, so the server must outlive every request sent
  // through the client. A null useClock selects the fixture's manual clock.
  ProbeResult probe(StreamableServer& server,
                    TransportKind transport = TransportKind::http,
                    bool fetchTools = true,
                    const MonotonicClock* useClock = nullptr) {
    client.setHandler([&server](const HTTPRequest& request) { return server.handle(request); });
    const HTTPProbe::Services services{client, useClock ? *useClock : clock, processes};
    return HTTPProbe::probe(withTransport(transport), fetchTools, services);
  }
  // Changes the fixture's config itself, so a transport set by a test beforehand is overwritten by
  // the argument of probe().
  ServerConfig withTransport(TransportKind transport) {
    config.transport = transport;
    return config;
  }

  // The order of these members matters: the client takes the clock, the shell takes system,
  // launcher and table, and processes takes the resolver, so each must be declared after what it
  // refers to.
  ManualClock clock;
  FakeHTTPClient client{clock};
  CloneLauncher launcher;
  ProcProcessTable table;
  LiveRunners live;
  ProcessSystemEnvironment system;
  ShellEnvironment shell{system, launcher, table};
  PathResolver resolver{system, shell};
  ProcessServices processes{launcher, table, live, resolver};
  ServerConfig config = [] {
    ServerConfig server;
    server.name = "remote";
    server.url = kURL;
    server.transport = TransportKind::http;
    return server;
  }();
};

TEST_F(HTTPProbeTest, HealthyWithToolsAndSessionHeadersOnLaterRequests) {
  StreamableServer server;
  config.headers = {{"X-Team", "a"}};
  const auto result = probe(server);
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  ASSERT_TRUE(result.tools);
  EXPECT_EQ(result.tools->at(0).name, "a");
  const auto sent = client.requests();
  // The four are initialize, the initialized notification, the tool list and the closing DELETE.
  ASSERT_EQ(sent.size(), 4u);
  // The server hands out the session id in its answer to initialize, so that request cannot carry
  // one yet.
  EXPECT_FALSE(headerValue(sent[0].headers, "Mcp-Session-Id"));
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_EQ(headerValue(sent[i].headers, "Mcp-Session-Id"), "s-1");
    EXPECT_EQ(headerValue(sent[i].headers, "MCP-Protocol-Version"), "2024-11-05");
    EXPECT_EQ(headerValue(sent[i].headers, "X-Team"), "a");
  }
  EXPECT_EQ(sent[3].method, "DELETE");
  // The closing request has a short time-out of its own.
  EXPECT_EQ(sent[3].timeout, std::chrono::seconds(2));
}

TEST_F(HTTPProbeTest, NoSessionIdMeansNoDelete) {
  StreamableServer server;
  server.sessionId.reset();
  EXPECT_EQ(probe(server).state, HealthState::healthy);
  // With no session id there is nothing to close on the server.
  EXPECT_TRUE(client.requests("DELETE").empty());
}

TEST_F(HTTPProbeTest, ConfiguredProtocolVersionHeaderIsKept) {
  StreamableServer server;
  config.headers = {{"MCP-Protocol-Version", "2099-01-01"}};
  probe(server);
  // Request 1 is the notification, the first one sent after the version is agreed. The configured
  // header must win there over the negotiated 2024-11-05.
  EXPECT_EQ(headerValue(client.requests().at(1).headers, "MCP-Protocol-Version"), "2099-01-01");
}

TEST_F(HTTPProbeTest, ToolsNotWantedAreNotListed) {
  StreamableServer server;
  const auto result = probe(server, TransportKind::http, false);
  EXPECT_EQ(result.state, HealthState::healthy);
  EXPECT_FALSE(result.tools);
  // The two are initialize and the notification; the tool list is left out.
  EXPECT_EQ(client.requests("POST").size(), 2u);
}

TEST_F(HTTPProbeTest, InvalidURLsSendNothing) {
  struct Case {
    std::optional<std::string> url;
    const char* reason;
  };
  // A missing and an empty URL give the same reason, with nothing after the prefix; a URL that is
  // present but malformed is quoted.
  const Case cases[] = {
      {std::nullopt, "Invalid URL: "}, {"", "Invalid URL: "}, {"http://a b", "Invalid URL: http://a b"}};
  for (const Case& c : cases) {
    StreamableServer server;
    config.url = c.url;
    const auto result = probe(server);
    EXPECT_EQ(result.failureReason, c.reason);
    EXPECT_FALSE(result.transientFailure);
  }
  // The client is shared by the cases, so one check after the loop covers them all.
  EXPECT_TRUE(client.requests().empty());
}

TEST_F(HTTPProbeTest, VersionRetryFromAnHTTPErrorBody) {
  StreamableServer server;
  server.acceptedVersion = "2025-03-26";
  const auto result = probe(server);
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  // Request 0 offers 2024-11-05 and gets the 400, request 1 repeats initialize with 2025-03-26, so
  // request 2 is the notification with the agreed version.
  EXPECT_EQ(headerValue(client.requests().at(2).headers, "MCP-Protocol-Version"), "2025-03-26");
}

TEST_F(HTTPProbeTest, HTTPErrorWithoutAnotherVersionIsReported) {
  StreamableServer server;
  server.initializeStatus = 400;
  // The body names no protocol version, so there is nothing to retry with and the body is quoted
  // in the reason.
  server.initializeError = R"({"error":"bad"})";
  const auto result = probe(server);
  EXPECT_EQ(result.failureReason, R"(HTTP 400: {"error":"bad"})");
  EXPECT_TRUE(client.requests("DELETE").empty());
}

TEST_F(HTTPProbeTest, SignInNeededSkipsTheSecondSSEAttempt) {
  StreamableServer server;
  server.initializeStatus = 401;
  const auto result = probe(server, TransportKind::sse);
  // The GET gets a 405, the fallback to streamable HTTP gets the 401, and that ends the probe:
  // another transport would not supply the missing sign-in.
  EXPECT_EQ(result.failureReason, "Needs authentication (HTTP 401)");
  EXPECT_TRUE(result.needsAttention);
  EXPECT_EQ(client.requests("GET").size(), 1u); // only the first attempt
}

TEST_F(HTTPProbeTest, SSEConfigFallsBackAndTriesTheOldTransportOnceMoreAfterAFailure) {
  StreamableServer server;
  server.initializeStatus = 500;
  const auto result = probe(server, TransportKind::sse);
  // The reason comes from the HTTP attempt, not from the 405 of either GET. The error body is
  // empty, so no colon or quote follows the status.
  EXPECT_EQ(result.failureReason, "HTTP 500");
  EXPECT_EQ(client.requests("GET").size(), 2u);
}

TEST_F(HTTPProbeTest, OnlyAnInferredHTTPEntryRefusedTheWayOlderServersRefuseTriesTheOlderTransport) {
  // An entry with a URL and no type may be an older server; one that declares http is used over
  // streamable HTTP alone, so its HTTP result stands.
  struct Case {
    int64_t status;
    bool inferred;
    bool triesOlderTransport;
  };
  // Both conditions are needed: the entry is inferred and the status is 400, 404 or 405. The last
  // three rows repeat those statuses on a declared entry.
  const Case cases[] = {
      {400, true, true},  {404, true, true},   {405, true, true},   {500, true, false},  {403, true, false},
      {406, true, false}, {400, false, false}, {404, false, false}, {405, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.inferred ? " inferred" : " declared"));
    // Requests of earlier cases stay recorded, so only the difference belongs to this case.
    const std::size_t getsBefore = client.requests("GET").size();
    StreamableServer server; // answers a GET with 405: it does not speak the older transport either
    server.initializeStatus = c.status;
    // The line feeds must come out as single spaces, which keeps the reason on one line.
    server.initializeError = "<html>\n<body>nope</body>\n</html>";
    config.transportInferred = c.inferred;
    const auto result = probe(server);
    EXPECT_EQ(client.requests("GET").size() - getsBefore, c.triesOlderTransport ? 1u : 0u);
    EXPECT_EQ(result.state, HealthState::broken);
    // A 403 is reported as a need to authenticate, not as a quoted body.
    if (c.status != 403) {
      EXPECT_EQ(result.failureReason,
                "HTTP " + std::to_string(c.status) + ": <html> <body>nope</body> </html>")
          << "the first attempt's result is kept";
    }
  }
}

TEST_F(HTTPProbeTest, FailedNotificationDoesNotFailTheProbe) {
  StreamableServer server;
  server.notificationStatus = 500;
  EXPECT_EQ(probe(server).state, HealthState::healthy);
}

TEST_F(HTTPProbeTest, FailedToolListStillClosesTheSession) {
  StreamableServer server;
  server.toolsStatus = 403;
  const auto result = probe(server);
  EXPECT_EQ(result.failureReason, "Needs authentication (HTTP 403)");
  EXPECT_TRUE(result.needsAttention);
  EXPECT_FALSE(result.tools);
  // The session was opened by initialize before the list failed, so it still has to be closed.
  EXPECT_EQ(client.requests("DELETE").size(), 1u);
}

TEST_F(HTTPProbeTest, HeadersHelperOutputIsMergedAndMaskedOutOfFailures) {
  // A value that no secret shape would catch: only knowing what the helper produced masks it.
  const std::string tenant = "zebra-lantern";
  // Guards the test itself: if scrub() masked this value by its shape, the check below would pass
  // without the helper's output being known.
  ASSERT_NE(SecretMask::scrub("tenant " + tenant).find(tenant), std::string::npos);
  StreamableServer server;
  server.initializeStatus = 500;
  server.initializeError = "unknown tenant " + tenant;
  config.headers = {{"x-tenant", "static"}, {"X-Keep", "1"}};
  config.headersHelper = "printf '{\"X-Tenant\":\"" + tenant + "\"}'";
  const auto result = probe(server);
  EXPECT_EQ(result.failureReason, "HTTP 500: unknown tenant \u2022\u2022\u2022\u2022");
  const auto sent = client.requests().at(0).headers;
  EXPECT_EQ(headerValue(sent, "X-Tenant"), tenant);
  EXPECT_EQ(headerValue(sent, "X-Keep"), "1");
  // Compares names exactly: the static lower-case entry must be gone, not sent beside the helper's
  // X-Tenant.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const auto& h) { return h.first == "x-tenant"; }), 0);
}

TEST_F(HTTPProbeTest, AHeaderValueWhereTheBodyQuoteEndsIsMaskedWhole) {
  // No shape catches the value: only the entry's header names it. It stands across the 120th
  // character of the body, where the quote ends.
  const std::string key = "Hd4Jx-cobalt-Fern";
  config.headers = {{"X-Api-Key", key}};
  StreamableServer server;
  server.initializeStatus = 502;
  // 116 letters and a space fill 117 characters, so the 17 characters of the key stand at 118 to
  // 134. Cutting at 120 before masking would leave "Hd4", which the mask for the whole key could
  // no longer match.
  server.initializeError = std::string(116, 'z') + " " + key + " upstream";
  const auto result = probe(server);
  ASSERT_TRUE(result.failureReason);
  // The mask would stand across the cut: it is left out whole.
  EXPECT_EQ(*result.failureReason, "HTTP 502: " + std::string(116, 'z'));
  EXPECT_EQ(result.failureReason->find("Hd4"), std::string::npos);
}

TEST_F(HTTPProbeTest, FailingHeadersHelperSendsNothing) {
  StreamableServer server;
  config.headersHelper = "exit 3";
  const auto result = probe(server);
  EXPECT_EQ(result.failureReason, "Header helper failed: exit 3");
  EXPECT_FALSE(result.transientFailure);
  // A helper that fails stops the probe; it does not go on with the static headers alone.
  EXPECT_TRUE(client.requests().empty());
}

TEST_F(HTTPProbeTest, HeadersHelperGetsTheWholeSecondsLeft) {
  StreamableServer server;
  config.headersHelper = "sleep 5";
  // By real time the sleep would simply end. Here each reading costs a second, so the expected 9
  // also depends on how often the clock is read before the helper starts.
  const RushingClock rushing;
  const auto result = probe(server, TransportKind::http, true, &rushing);
  EXPECT_EQ(result.failureReason, "Header helper timed out after 9 s");
  EXPECT_TRUE(client.requests().empty());
}

} // namespace
} // namespace torvik::http_probe_test
