/*
 * Tests how one JSON message is posted and its answer picked out of a JSON body or an event
 * stream, with network and time both faked. Most tests give `post` a scripted answer; it installs
 * that as the client's handler and calls `postJSON` with a deadline ten seconds ahead, and the
 * test looks at the result or at the requests the client recorded. Reads that find nothing move
 * the shared clock on, so timeouts come without real waiting. The last tests call the stream
 * reader, the id check, the event text parser and the transience rule directly.
 */
#include "probe/HTTPExchange.h"

#include "FakeHTTPClient.h"
#include "probe/ProbeSession.h"

#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace torvik::http_exchange_test {
namespace {

using nlohmann::json;
using test::FakeAnswer;
using test::FakeHTTPClient;
using test::ManualClock;
using ::testing::HasSubstr;

// Nothing connects to this address, because the fake client answers every request itself.
constexpr const char* kURL = "http://127.0.0.1:9/mcp";
// The id in the request body decides which answer is accepted: 1 here, 2 for the tools list.
constexpr const char* kInitialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize"})";
constexpr const char* kToolsList = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})";

class HTTPExchangeTest : public ::testing::Test {
protected:
  // Copies of a FakeAnswer share one body through a shared pointer, and reading uses its pieces
  // up, so each call needs a freshly made answer. The deadline and the cap are both ten seconds.
  HTTPOutcome<HTTPProbe::PostResult>
  post(FakeAnswer answer, const char* body = kInitialize, bool expectResponse = true, TextMap headers = {}) {
    client.setHandler([answer](const HTTPRequest&) { return answer; });
    return HTTPProbe::postJSON(exchange, kURL, body, headers, clock.now() + std::chrono::seconds(10),
                               expectResponse, 10);
  }

  // The members below keep references to this clock or to each other, so the order of declaration
  // matters.
  ManualClock clock;
  FakeHTTPClient client{clock};
  ProbeSession session{client, clock, {}};
  HTTPProbe::Exchange exchange{session, clock};
};

TEST_F(HTTPExchangeTest, TimeoutIntervalIsTheTimeLeftCappedAndFailsWhenNoneIsLeft) {
  const auto deadline = clock.now() + std::chrono::milliseconds(2500);
  // With 2.5 seconds left, a cap of 10 leaves 2.5 and a cap of 1 gives 1. Once the clock has moved
  // by the whole 2.5 seconds the result is a failure, not an interval of zero.
  EXPECT_DOUBLE_EQ(HTTPProbe::timeoutInterval(clock, deadline, 10).value(), 2.5);
  EXPECT_DOUBLE_EQ(HTTPProbe::timeoutInterval(clock, deadline, 1).value(), 1);
  clock.advance(std::chrono::milliseconds(2500));
  const auto none = HTTPProbe::timeoutInterval(clock, deadline, 10);
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().isTransient());
}

TEST_F(HTTPExchangeTest, NoTimeLeftSendsNothing) {
  client.setHandler([](const HTTPRequest&) { return FakeAnswer::json(200, "{}"); });
  // The deadline is the present moment, so the call must fail before it reaches the client.
  const auto result = HTTPProbe::postJSON(exchange, kURL, kInitialize, {}, clock.now(), true, 10);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().description({}), "The request timed out.");
  EXPECT_TRUE(client.requests().empty());
}

TEST_F(HTTPExchangeTest, RequestCarriesTheHeadersWithItsOwnContentTypeAndAccept) {
  // The caller's Accept and Content-Type are replaced whatever their case, so the request does not
  // carry either of them twice; X-Key passes through.
  const auto result = post(FakeAnswer::json(200, R"({"jsonrpc":"2.0","id":1,"result":{}})"), kInitialize,
                           true, {{"accept", "text/html"}, {"CONTENT-TYPE", "text/plain"}, {"X-Key", "v"}});
  ASSERT_TRUE(result.has_value());
  const HTTPRequest sent = client.requests().front();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, kInitialize);
  EXPECT_EQ(sent.timeout, std::chrono::seconds(10));
  EXPECT_EQ(sent.headers, (HTTPHeaderList{{"X-Key", "v"},
                                          {"Content-Type", "application/json"},
                                          {"Accept", "application/json, text/event-stream"}}));
}

TEST_F(HTTPExchangeTest, SessionIdComesFromTheAnswerHeaderInAnyCase) {
  // The header is spelled in lower case here, and the id must still be found.
  const auto result = post(FakeAnswer::json(200, R"({"id":1,"result":{}})", {{"mcp-session-id", "abc"}}));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result.value().sessionId, "abc");
}

TEST_F(HTTPExchangeTest, JSONAnswers) {
  struct Case {
    const char* name;
    const char* body;
    const char* requestBody;
    std::optional<std::string> failure; // nothing: accepted
  };
  // Ids are compared by their text, so "1" answers request 1. An answer without an id is accepted,
  // and a request without an id takes any answer, but an id that names another request is refused.
  const Case cases[] = {
      {"same id", R"({"id":1,"result":{}})", kInitialize, std::nullopt},
      {"id as text", R"({"id":"1","result":{}})", kInitialize, std::nullopt},
      {"no id", R"({"result":{}})", kInitialize, std::nullopt},
      {"other id", R"({"id":7,"result":{}})", kInitialize,
       "Protocol error: The answer was for another request"},
      {"other id as text", R"({"id":"7","result":{}})", kInitialize,
       "Protocol error: The answer was for another request"},
      {"request without an id accepts any", R"({"id":7,"result":{}})", R"({"method":"x"})", std::nullopt},
      {"array", R"([1,2])", kInitialize, "Protocol error: Expected JSON object"},
      {"empty body", "", kInitialize, "No response from server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = post(FakeAnswer::json(200, c.body), c.requestBody);
    EXPECT_EQ(result.has_value(), !c.failure.has_value());
    // The error is read only if there is one, so an unexpected success shows up as a failed check
    // above and does not break the test run.
    if (c.failure && !result.has_value()) {
      EXPECT_EQ(result.error().description({}), *c.failure);
    }
  }
}

TEST_F(HTTPExchangeTest, BodyThatIsNotJSONFailsWithTheParserText) {
  const auto result = post(FakeAnswer::json(200, "<html>"));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), HTTPFailure::Kind::json);
  // "syntax error" comes from the JSON library's own message, which is passed on in the
  // description.
  EXPECT_THAT(result.error().description({}), HasSubstr("syntax error"));
  EXPECT_FALSE(result.error().isTransient());
}

TEST_F(HTTPExchangeTest, DataLinesUnderAJSONTypeAreAcceptedOnlyWhenTheyHoldTheAnswer) {
  auto found = post(FakeAnswer::json(200, "event: message\ndata: {\"id\":1,\"result\":{\"ok\":true}}\n\n"));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found.value().json["result"]["ok"], true);
  // Id 3 does not answer request 1, so the second reading as data lines finds nothing and the
  // first failure is the one reported.
  auto missing = post(FakeAnswer::json(200, "data: {\"id\":3,\"result\":{}}\n"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), HTTPFailure::Kind::json); // the parser's failure stands
}

TEST_F(HTTPExchangeTest, ErrorStatusKeepsAtMost64KiBOfTheBody) {
  // 70000 bytes is more than the 65536 kept, so the text must end exactly at the limit.
  const auto result = post(FakeAnswer::json(500, std::string(70000, 'x')));
  ASSERT_FALSE(result.has_value());
  const auto& error = result.error().probeError();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->status(), 500);
  EXPECT_EQ(error->text().size(), 65536u);
}

// A body kept to its limit can end inside a character; the quote keeps what comes before it.
TEST_F(HTTPExchangeTest, ErrorStatusWithABodyCutInsideACharacterKeepsTheCharactersBeforeIt) {
  // Characters of two, three and four bytes, each cut after every possible number of its leading
  // bytes.
  for (const std::string character : {"\u00e9", "\u20ac", "\U0001F600"}) {
    for (std::size_t lead = 1; lead < character.size(); ++lead) {
      SCOPED_TRACE(std::to_string(character.size()) + "-byte character, " + std::to_string(lead) + " kept");
      // For the three-byte character with two bytes kept, 65534 letters and those two bytes fill
      // the limit of 65536. The partial character is then dropped, which leaves the 65534 letters.
      const std::string kept(65536 - lead, 'x');
      const auto result = post(FakeAnswer::json(500, kept + character + "tail"));
      const auto& error = result.error().probeError();
      ASSERT_TRUE(error);
      EXPECT_EQ(error->text(), kept);
    }
  }
  // Here the two-byte character ends exactly at the limit, so it is complete and must not be
  // trimmed away.
  const std::string whole(65536 - 2, 'x');
  const auto result = post(FakeAnswer::json(500, whole + "\u00e9" + "tail"));
  ASSERT_TRUE(result.error().probeError());
  EXPECT_EQ(result.error().probeError()->text(), whole + "\u00e9");
}

TEST_F(HTTPExchangeTest, ErrorStatusWithABodyThatIsNotUTF8QuotesNothing) {
  const auto result = post(FakeAnswer::json(502, "\xff\xfe"));
  // The status alone remains in the description when the body cannot be decoded.
  EXPECT_EQ(result.error().description({}), "HTTP 502");
}

TEST_F(HTTPExchangeTest, NotificationAcceptedWithoutBody) {
  // The last argument says that no response is expected, which makes the empty body a success;
  // with a response expected, `JSONAnswers` treats an empty body as a failure.
  const auto result =
      post(FakeAnswer::empty(202), R"({"jsonrpc":"2.0","method":"notifications/initialized"})", false);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result.value().json.empty());
}

TEST_F(HTTPExchangeTest, EventStreamAnswers) {
  struct Case {
    const char* name;
    std::string stream;
    const char* requestBody;
    std::optional<std::string> failure;
  };
  // Data lines are joined until they form a complete JSON value, even across a blank line, and a
  // last line without a line end still counts. A notification or [DONE] before the answer is
  // passed over. When the stream ends without a match, the message depends on whether the request
  // had an id and whether any bytes came.
  const Case cases[] = {
      {"CR LF", "event: message\r\ndata: {\"id\":1,\"result\":{}}\r\n\r\n", kInitialize, std::nullopt},
      {"bare CR", "event: message\rdata: {\"id\":1,\"result\":{}}\r\r", kInitialize, std::nullopt},
      {"bare LF, no final line end", "data: {\"id\":1,\"result\":{}}", kInitialize, std::nullopt},
      {"joined over two data lines", "data: {\"id\":1,\ndata: \"result\":{}}\n\n", kInitialize, std::nullopt},
      {"blank line inside the data", "data: {\"id\":1,\n\ndata: \"result\":{}}\n", kInitialize, std::nullopt},
      {"notification first, DONE ignored",
       "data: {\"method\":\"notifications/x\"}\ndata: [DONE]\ndata: {\"id\":1,\"result\":{}}\n", kInitialize,
       std::nullopt},
      {"no answer to request 2", "data: {\"id\":1,\"result\":{}}\n: c\n", kToolsList,
       "Protocol error: No answer to request 2 in SSE stream"},
      {"no JSON without an id", "data: nope\n", R"({"method":"x"})", "Protocol error: No JSON in SSE stream"},
      {"closed without a byte", "", kInitialize, "No response from server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = post(FakeAnswer::events(c.stream), c.requestBody);
    EXPECT_EQ(result.has_value(), !c.failure.has_value())
        << (result.has_value() ? "" : result.error().description({}));
    if (c.failure && !result.has_value()) {
      EXPECT_EQ(result.error().description({}), *c.failure);
    }
  }
}

// There is no id to match, so reading goes on to the end of the stream and the later object
// replaces the earlier one.
TEST_F(HTTPExchangeTest, WithoutAnIdTheLastObjectSeenIsTheAnswer) {
  const auto result = post(FakeAnswer::events("data: {\"a\":1}\ndata: {\"b\":2}\n"), R"({"method":"x"})");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result.value().json, json::parse(R"({"b":2})"));
}

TEST_F(HTTPExchangeTest, ContentTypeInCapitalsWithACharsetIsAnEventStream) {
  FakeAnswer answer = FakeAnswer::events("data: {\"id\":1,\"result\":{}}\n");
  // Replaces the header that `events` set, so both the name and the value are in unusual case and
  // a parameter follows the type.
  answer.headers = {{"content-type", "Text/Event-Stream; charset=utf-8"}};
  EXPECT_TRUE(post(answer).has_value());
}

TEST_F(HTTPExchangeTest, StreamThatStaysOpenAfterTheAnswerReturnsAtOnce) {
  const auto start = clock.now();
  // The body stays open, so a further read would find nothing and move the clock on. An unchanged
  // clock shows that the reader stopped at the answer.
  const auto result = post(FakeAnswer::events("data: {\"id\":1,\"result\":{}}\n", false));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(clock.now(), start); // no read waited for more
}

TEST_F(HTTPExchangeTest, StreamThatTricklesPastTheDeadlineTimesOut) {
  // The object is never completed and the body never closes, so each further read advances the
  // virtual clock until the ten-second deadline has passed.
  const auto result = post(FakeAnswer::events("data: {\"id\":", false));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().description({}), "The request timed out.");
  EXPECT_TRUE(result.error().isTransient());
}

TEST_F(HTTPExchangeTest, LostConnectionWhileReadingIsTransient) {
  FakeAnswer answer = FakeAnswer::events("data: {\"id\":");
  // The fake stream gives this failure after its pieces are read, in place of a normal end, so the
  // connection breaks in the middle of an object.
  answer.body->failure =
      NetworkError{NetworkError::Code::networkConnectionLost, "The network connection was lost."};
  const auto result = post(answer);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().isTransient());
}

TEST_F(HTTPExchangeTest, JSONBodyLimitIs64MiBExclusive) {
  const std::string answer = R"({"id":1,"result":{}})";
  // Trailing spaces keep the JSON valid while bringing the body to one byte under the limit. The
  // one space added below makes it equal to the limit, which is already too large.
  std::string largest = answer + std::string(HTTPProbe::kJSONBodyLimit - 1 - answer.size(), ' ');
  EXPECT_TRUE(post(FakeAnswer::json(200, largest)).has_value());
  largest += ' ';
  const auto tooLarge = post(FakeAnswer::json(200, largest));
  ASSERT_FALSE(tooLarge.has_value());
  EXPECT_EQ(tooLarge.error().description({}), "Protocol error: Message too large");
}

// A clock that moves on by a millisecond every time it is read, as time passes while a long
// chunk is worked through.
class TickingClock final : public MonotonicClock {
public:
  Duration now() const override { return Duration(m_now += 1000000); }

private:
  // Mutable because `now` is const in the interface, yet each reading has to move the time on.
  mutable std::atomic<int64_t> m_now{0};
};

TEST(HTTPExchange, DeadlineHoldsWithinOneLongPieceOfAnEventStream) {
  // A server that floods the stream in one piece must not hold the reader past the deadline.
  TickingClock clock;
  // The fake stream requires a ManualClock, but the body is closed and no read waits, so this one
  // stands still. The deadline is measured on the ticking clock.
  ManualClock idle;
  auto body = std::make_shared<test::FakeBody>();
  std::string flood;
  // At one millisecond a reading, checking the time for each line passes the 100 ms deadline near
  // the hundredth of these thousand lines. A reader that checked only between pieces would get as
  // far as the answer at the end and succeed.
  for (int i = 0; i < 1000; ++i) {
    flood += "data: {\"method\":\"notifications/progress\"}\n";
  }
  body->push(flood + "data: {\"id\":1,\"result\":{}}\n");
  body->closed = true;
  test::FakeStream stream(HTTPResponse{200, {}, kURL}, body, idle);
  const auto result = HTTPProbe::answer(stream, 1, clock, clock.now() + std::chrono::milliseconds(100));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().description({}), "The request timed out.");
}

TEST(HTTPExchange, ForAnotherRequest) {
  struct Case {
    const char* message;
    bool other;
  };
  // The request id is 2. The number 2.0 and the text "2" match it, while "02" does not, since text
  // is not converted to a number. A null, missing or array id names no other request, so it gives
  // false.
  const Case cases[] = {
      {R"({"id":2})", false},   {R"({"id":3})", true},     {R"({"id":2.0})", false}, {R"({"id":"2"})", false},
      {R"({"id":"02"})", true}, {R"({"id":null})", false}, {R"({})", false},         {R"({"id":[2]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(HTTPProbe::isForAnotherRequest(json::parse(c.message), 2), c.other);
  }
}

TEST(HTTPExchange, ParseSSEJSONReadsEachDataLineAlone) {
  // The same split object is accepted by the stream reader in `EventStreamAnswers`, which joins
  // data lines; this parser does not.
  EXPECT_FALSE(HTTPProbe::parseSSEJSON("data: {\"id\":1,\ndata: \"result\":{}}\n", 1).has_value());
  // U+2028 counts as a line end here; left in the data line, it would follow the object and spoil
  // the JSON.
  EXPECT_TRUE(HTTPProbe::parseSSEJSON("x\r\ndata: {\"id\":1,\"result\":{}}\u2028", 1).has_value());
  // The byte 0xff cannot occur in UTF-8, so the text is refused for its encoding and not for a
  // missing answer.
  EXPECT_EQ(HTTPProbe::parseSSEJSON("data: \xff", 1).error().description({}),
            "Protocol error: Invalid SSE encoding");
  EXPECT_EQ(HTTPProbe::parseSSEJSON("", 4).error().description({}),
            "Protocol error: No answer to request 4 in SSE stream");
}

TEST(HTTPExchange, TransientFailures) {
  EXPECT_TRUE(HTTPProbe::isTransient(HTTPFailure(ProbeError::timeout(10))));
  EXPECT_TRUE(HTTPProbe::isTransient(HTTPFailure(NetworkError::timedOut())));
  EXPECT_TRUE(
      HTTPProbe::isTransient(HTTPFailure(NetworkError{NetworkError::Code::notConnectedToInternet, "x"})));
  // A host that refuses the connection is not transient, unlike a computer that is offline; an
  // empty or malformed answer is not transient either.
  EXPECT_FALSE(
      HTTPProbe::isTransient(HTTPFailure(NetworkError{NetworkError::Code::cannotConnectToHost, "x"})));
  EXPECT_FALSE(HTTPProbe::isTransient(HTTPFailure(ProbeError::noData())));
  EXPECT_FALSE(HTTPProbe::isTransient(HTTPFailure::json("bad")));
}

} // namespace
} // namespace torvik::http_exchange_test
