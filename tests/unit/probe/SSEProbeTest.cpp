/*
 * Runs the probe of the older MCP transport, HTTP with server-sent events, against a fake client
 * on a manual clock. The probe opens a stream with a GET, waits for an endpoint event, posts its
 * messages to that address and reads the answers from the stream. Most tests change a field of
 * LegacyServer, probe it, and check the result and the requests the client recorded. A second
 * fixture pushes text straight to the event reader, to check how lines are joined, names matched
 * and ends detected.
 */
#include "probe/SSEProbe.h"

#include "FakeHTTPClient.h"
#include "probe/ProbeSession.h"
#include "probe/SSEEvents.h"

#include <gtest/gtest.h>

namespace torvik::sse_probe_test {
namespace {

using nlohmann::json;
using test::FakeAnswer;
using test::FakeBody;
using test::FakeHTTPClient;
using test::ManualClock;

constexpr const char* kURL = "http://localhost:7000/sse";

// A server of the older transport on virtual time: answers to posted messages arrive on the
// stream that the GET opened.
struct LegacyServer {
  // The GET's answer shares this body, so what handle() pushes for a later POST reaches the reader
  // of the open stream.
  std::shared_ptr<FakeBody> stream = std::make_shared<FakeBody>();
  std::string opening = "event: message\ndata: {\"hello\":1}\n\nevent: endpoint\ndata: /messages?s=1 \n\n";
  // When false, requests are still accepted with 202, but no answer reaches the stream.
  bool answers = true;
  int64_t getStatus = 200;
  std::string contentType = "text/event-stream";
  int64_t notificationStatus = 202;

  FakeAnswer handle(const HTTPRequest& request) {
    if (request.method == "GET") {
      FakeAnswer answer;
      answer.status = getStatus;
      answer.headers = {{"Content-Type", contentType}};
      answer.body = stream;
      // Pushed whatever the status and content type, so a probe that overlooked a refusal would
      // find an endpoint and post to it.
      stream->push(opening);
      return answer;
    }
    const json message = json::parse(request.body);
    const std::string method = message.value("method", "");
    // A notification has no id and gets no answer on the stream; returning here also keeps the
    // code below from reading an id that is not there.
    if (method == "notifications/initialized") {
      return FakeAnswer::empty(notificationStatus);
    }
    if (answers) {
      // Something else first, then the answer pretty-printed over several data lines.
      stream->push("data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/progress\"}\n\n");
      // An answer to some other request: the probe must go on waiting for its own id.
      stream->push("data: {\"id\": 99, \"result\": {}}\n\n");
      json answer = {{"jsonrpc", "2.0"}, {"id", message["id"]}};
      answer["result"] = method == "initialize"
                             ? json{{"protocolVersion", "2024-11-05"}, {"capabilities", json::object()}}
                             : json{{"tools", json::array({json{{"name", "t"}, {"description", "d"}}})}};
      std::string lines = "event: message\n";
      std::string pretty = answer.dump(2);
      std::size_t start = 0;
      while (start < pretty.size()) {
        // The last line has no line feed after it: find gives npos, min brings that down to the
        // text's size, and start then passes the end and stops the loop.
        const auto end = std::min(pretty.find('\n', start), pretty.size());
        // The blank line after each piece would normally end an event, so the reader can put the
        // answer together only by watching the brackets.
        lines += "data: " + pretty.substr(start, end - start) + "\n: keep-alive\n\n";
        start = end + 1;
      }
      stream->push(lines);
    }
    return FakeAnswer::empty(202);
  }
};

class SSEProbeTest : public ::testing::Test {
protected:
  // The handler refers to `server`, which must outlive the probe. The whole probe has 10 s, and
  // the wait for the endpoint event 3 s.
  std::optional<ProbeResult> probe(LegacyServer& server, bool fetchTools = true) {
    client.setHandler([&server](const HTTPRequest& request) { return server.handle(request); });
    return SSEProbe::probe(exchange, kURL, {{"Accept", "x"}, {"Authorization", "Bearer k"}}, {}, fetchTools,
                           clock.now() + std::chrono::seconds(10), std::chrono::seconds(3));
  }

  // Members are initialised from top to bottom, and each of these takes a reference to or is built
  // from those above it, so their order matters.
  ManualClock clock;
  FakeHTTPClient client{clock};
  ProbeSession session{client, clock, {}};
  HTTPProbe::Exchange exchange{session, clock};
};

TEST_F(SSEProbeTest, HandshakeOverTheStreamListsTools) {
  LegacyServer server;
  const auto result = probe(server);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->state, HealthState::healthy) << result->failureReason.value_or("");
  ASSERT_TRUE(result->tools);
  EXPECT_EQ(result->tools->size(), 1u);
  const auto get = client.requests("GET").at(0);
  // The caller's "Accept: x" is replaced, not sent alongside the new one.
  EXPECT_EQ(get.headers, (HTTPHeaderList{{"Authorization", "Bearer k"}, {"Accept", "text/event-stream"}}));
  const auto posts = client.requests("POST");
  // The initialize request, the initialized notification and the request for the tools.
  ASSERT_EQ(posts.size(), 3u);
  for (const auto& post : posts) {
    EXPECT_EQ(post.url, "http://localhost:7000/messages?s=1");
    EXPECT_EQ(headerValue(post.headers, "Content-Type"), "application/json");
    EXPECT_EQ(headerValue(post.headers, "Authorization"), "Bearer k");
  }
}

TEST_F(SSEProbeTest, ServersThatDoNotSpeakTheOldTransportGiveNoResult) {
  struct Case {
    const char* name;
    int64_t status;
    const char* contentType;
  };
  const Case cases[] = {
      {"JSON", 200, "application/json"}, {"404", 404, "text/event-stream"}, {"405", 405, "text/html"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LegacyServer server;
    server.getStatus = c.status;
    server.contentType = c.contentType;
    // No result is not the same as a broken one. The JSON row is refused for its type alone, as
    // its status is 200, and the first 404 row for its status alone, as its type is right.
    EXPECT_FALSE(probe(server).has_value());
    EXPECT_TRUE(client.requests("POST").empty());
  }
}

TEST_F(SSEProbeTest, SignInAnswerIsAResult) {
  LegacyServer server;
  server.getStatus = 401;
  const auto result = probe(server);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->failureReason, "Needs authentication (HTTP 401)");
  EXPECT_TRUE(result->needsAttention);
}

TEST_F(SSEProbeTest, NetworkFailureOfTheGetIsAResult) {
  client.setHandler([](const HTTPRequest&) {
    FakeAnswer answer;
    answer.sendFailure = NetworkError::timedOut();
    return answer;
  });
  const auto result = SSEProbe::probe(exchange, kURL, {}, {}, true, clock.now() + std::chrono::seconds(10),
                                      std::chrono::seconds(3));
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->transientFailure);
}

TEST_F(SSEProbeTest, EndpointOnAnotherOriginIsNeverPostedTo) {
  LegacyServer server;
  // Scheme and port match those of the stream, so the host alone must rule the endpoint out; a
  // POST would carry the Authorization header to another host.
  server.opening = "event: endpoint\ndata: http://evil.example:7000/messages\n\n";
  EXPECT_FALSE(probe(server).has_value());
  EXPECT_TRUE(client.requests("POST").empty());
}

TEST_F(SSEProbeTest, EndpointOnLoopbackUnderAnotherNameIsTheSameOrigin) {
  LegacyServer server;
  server.opening = "event: endpoint\ndata: http://127.0.0.1:7000/m\n\n";
  const auto result = probe(server);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->state, HealthState::healthy);
}

TEST_F(SSEProbeTest, NoEndpointWithinTheWaitGivesNoResult) {
  LegacyServer server;
  server.opening = "event: message\ndata: {}\n\n";
  const auto start = clock.now();
  EXPECT_FALSE(probe(server).has_value());
  // The wait for the endpoint ends the probe, not the 10 s deadline; virtual time allows an exact
  // comparison.
  EXPECT_EQ(clock.now() - start, std::chrono::seconds(3));
}

TEST_F(SSEProbeTest, ServerThatNeverAnswersTimesOutAtTheDeadline) {
  LegacyServer server;
  server.answers = false;
  const auto result = probe(server);
  ASSERT_TRUE(result);
  // The endpoint did arrive, so the 3 s wait no longer applies and the deadline of the whole probe
  // decides.
  EXPECT_EQ(result->failureReason, "Timed out after 10s");
  EXPECT_TRUE(result->transientFailure);
}

TEST_F(SSEProbeTest, FailedNotificationFailsTheHandshake) {
  LegacyServer server;
  // The initialize request has been answered by then, so the reason below comes from the
  // notification's own status.
  server.notificationStatus = 500;
  const auto result = probe(server);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->failureReason, "HTTP 500");
  EXPECT_FALSE(result->tools);
}

TEST_F(SSEProbeTest, StreamEndingBeforeTheAnswerIsNoData) {
  LegacyServer server;
  server.answers = false;
  // Closed before the probe begins, though the GET still pushes the opening: the stream runs dry
  // after the endpoint.
  server.stream->closed = true;
  const auto result = probe(server);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->failureReason, "No response from server");
}

TEST_F(SSEProbeTest, EndpointThatIsNotAURLIsBroken) {
  LegacyServer server;
  server.opening = "event: endpoint\ndata: not a url\n\n";
  const auto result = probe(server);
  ASSERT_TRUE(result);
  // An address that cannot be parsed gives a broken result, whereas one on another origin gives
  // none.
  EXPECT_EQ(result->failureReason, "Invalid URL: not a url");
}

class SSEEventsTest : public ::testing::Test {
protected:
  // Pushes the text and reads one event. The body and the line reader last as long as the fixture,
  // so a second call goes on where the first stopped.
  HTTPOutcome<SSEProbe::Event> next(std::string text, std::optional<std::string_view> named = std::nullopt) {
    body->push(std::move(text));
    return SSEProbe::nextEvent(lines, named, clock.now() + std::chrono::seconds(1));
  }

  ManualClock clock;
  std::shared_ptr<FakeBody> body = std::make_shared<FakeBody>();
  test::FakeStream stream{HTTPResponse{}, body, clock};
  SSEProbe::LineReader lines{stream, clock};
};

TEST_F(SSEEventsTest, AssemblesDataLinesUntilTheBracketsClose) {
  // The object is still open at the blank line, so the event goes on; the comment and the id add
  // nothing, and the two data lines are joined by a line feed without their carriage returns.
  const auto event = next("event: message\r\ndata: {\"a\": [1,\r\n\r\n: comment\r\nid: 4\r\ndata: 2]}\r\n");
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event.value().name, "message");
  EXPECT_EQ(event.value().data, "{\"a\": [1,\n2]}");
}

TEST_F(SSEEventsTest, EventsOfOtherNamesAreDroppedAndTheNameResets) {
  // "data: 1" opens no bracket and is complete at once as a ping, which is dropped. The next data
  // line has no event line of its own and counts as a message.
  const auto event = next("event: ping\ndata: 1\ndata: {\"x\":1}\n", "message");
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event.value().data, "{\"x\":1}");
}

TEST_F(SSEEventsTest, EndpointDataIsCompleteAtOnce) {
  // The open brace would keep a message waiting for more lines, but an endpoint is an address and
  // not JSON.
  const auto event = next("event: endpoint\ndata: /m?{\n", "endpoint");
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event.value().data, "/m?{");
}

TEST_F(SSEEventsTest, EscapedQuoteInAStringDoesNotCountBraces) {
  SSEProbe::BraceScanner scanner;
  // The escaped quote does not end the string, so the brace after it is still text and only the
  // first one counts.
  scanner.feed(R"({"a": "x\"}", )");
  EXPECT_EQ(scanner.depth, 1);
  scanner.feed("]]}");
  // The depth carries over between feeds and ends at 0, not below, though more brackets close than
  // were open.
  EXPECT_EQ(scanner.depth, 0);
}

TEST_F(SSEEventsTest, OversizedEventIsHandedOnUnfinished) {
  const std::string line = "data: {" + std::string(1000000, 'x') + "\n";
  const auto event = next(line + line + "data: }\n");
  ASSERT_TRUE(event.has_value());
  // The 7 are "data: " and the line feed, which leaves 1,000,001 characters a line. Two lines and
  // the line feed between them make 2,000,003, so the event was handed on without the third line.
  EXPECT_EQ(event.value().data.size(), 2 * (line.size() - 7) + 1);
}

TEST_F(SSEEventsTest, EndOfStreamIsNoDataAndSilenceTimesOut) {
  // Nothing is pushed and the body stays open, so the one second runs out.
  const auto silent = next("");
  ASSERT_FALSE(silent.has_value());
  EXPECT_TRUE(silent.error().isTransient());
  body->closed = true;
  // A last line without a line feed makes no event; the end of the stream is reported instead.
  const auto ended = next("data");
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error().description({}), "No response from server");
}

} // namespace
} // namespace torvik::sse_probe_test
