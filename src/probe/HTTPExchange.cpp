/*
 * Posts one JSON-RPC message and turns the reply into one JSON value or a failure. `postJSON`
 * derives the time-out, sends, checks the status, then picks a reader by content type: `answer`
 * feeds an event stream to `SSEDataLines` piece by piece, while `jsonAnswer` collects the whole
 * body and falls back to `parseSSEJSON`. The readers share one absolute deadline and work out the
 * remaining wait before each read, so a server that trickles bytes cannot stretch it. Nothing is
 * kept here between calls.
 */
#include "probe/HTTPExchange.h"

#include "platform/Json.h"
#include "platform/MonotonicClock.h"
#include "platform/Unicode.h"
#include "probe/MCPJSONRPC.h"
#include "probe/ProbeSession.h"
#include "probe/SSEDataLines.h"

#include <algorithm>
#include <cmath>

namespace torvik::HTTPProbe {

namespace {

using nlohmann::json;

bool sameName(std::string_view a, std::string_view b) {
  return Unicode::lowercased(a) == Unicode::lowercased(b);
}

// The id is taken from the posted text itself; when there is no integer id, the result is empty
// and the answer is not matched against one.
std::optional<int64_t> awaitedID(const std::string& body) {
  const auto message = Json::parseObject(body);
  if (!message) {
    return std::nullopt;
  }
  const auto id = message->find("id");
  if (id == message->end() || !id->is_number_integer()) {
    return std::nullopt;
  }
  // 9223372036854775808 fits `uint64_t` but would turn negative in the conversion below.
  if (id->is_number_unsigned() && id->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  return id->get<int64_t>();
}

std::chrono::nanoseconds waitUntil(const MonotonicClock& clock, Duration deadline) {
  // Past the deadline the wait is zero, never negative.
  return std::max(deadline - clock.now(), Duration::zero());
}

// Reads the whole body of a JSON answer and judges it.
HTTPOutcome<json>
jsonAnswer(HTTPStream& stream, std::optional<int64_t> id, const MonotonicClock& clock, Duration deadline) {
  auto body = collect(stream, kJSONBodyLimit, clock, deadline, true);
  if (!body) {
    return Unexpected(body.error());
  }
  const std::string& bytes = body.value();
  if (bytes.empty()) {
    return Unexpected(ProbeError::noData());
  }
  // The failure is held back because the body gets a second try as data lines; if that fails too,
  // this first failure is the one reported.
  std::optional<HTTPFailure> failure;
  auto parsed = parseJSON(bytes);
  if (!parsed) {
    failure = parsed.error();
  } else if (!parsed.value().is_object()) {
    failure = HTTPFailure(ProbeError::protocolError("Expected JSON object"));
  } else if (id && isForAnotherRequest(parsed.value(), *id)) {
    failure = HTTPFailure(ProbeError::protocolError("The answer was for another request"));
  } else {
    return std::move(parsed).value();
  }
  // Some servers send event-stream lines under a JSON content type.
  if (Unicode::isValidUTF8(bytes) && bytes.find("data:") != std::string::npos) {
    if (auto fromLines = parseSSEJSON(bytes, id)) {
      return fromLines;
    }
  }
  return Unexpected(*failure);
}

// The length of `text` without a character that its last bytes begin but do not finish.
std::size_t completeUTF8Prefix(std::string_view text) {
  // Steps back over at most three continuation bytes to the byte before them, then compares the
  // length that byte announces with what is there. For a text ending in E2 82, `continuations` is
  // 1 and `length` 3; 2 < 3, so the cut falls before E2. With E2 82 AC, 3 < 3 is false and all of
  // it stays.
  std::size_t lead = text.size();
  std::size_t continuations = 0;
  while (lead > 0 && continuations < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
    --lead;
    ++continuations;
  }
  // An empty text, or up to three continuation bytes alone: there is no lead byte to cut at, so
  // validation is left to the caller.
  if (lead == 0) {
    return text.size();
  }
  const auto first = static_cast<unsigned char>(text[lead - 1]);
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  return continuations + 1 < length ? lead - 1 : text.size();
}

} // namespace

HTTPOutcome<double> timeoutInterval(const MonotonicClock& clock, Duration deadline, double cap) {
  const double left = std::chrono::duration<double>(deadline - clock.now()).count();
  if (left > 0) {
    return std::min(left, cap);
  }
  return Unexpected(NetworkError::timedOut());
}

HTTPOutcome<std::string> collect(HTTPStream& stream,
                                 std::size_t limit,
                                 const MonotonicClock& clock,
                                 Duration deadline,
                                 bool throwsOverLimit) {
  std::string bytes;
  for (;;) {
    auto chunk = stream.read(waitUntil(clock, deadline));
    if (!chunk) {
      return Unexpected(chunk.error());
    }
    if (chunk.value().kind == BodyChunk::Kind::end) {
      return bytes;
    }
    const std::string& data = chunk.value().bytes;
    // `bytes` stays below `limit` between rounds, so the subtraction below cannot wrap. With a
    // limit of 10, 7 bytes held and 5 arriving, 12 >= 10 and 3 more are kept.
    if (bytes.size() + data.size() >= limit) {
      if (throwsOverLimit) {
        return Unexpected(ProbeError::protocolError("Message too large"));
      }
      bytes.append(data, 0, limit - bytes.size());
      return bytes;
    }
    bytes += data;
    // A `waiting` chunk passes through here as well, so this check is what ends the loop when the
    // server stays silent.
    if (clock.now() > deadline) {
      return Unexpected(NetworkError::timedOut());
    }
  }
}

HTTPOutcome<json>
answer(HTTPStream& stream, std::optional<int64_t> id, const MonotonicClock& clock, Duration deadline) {
  SSEDataLines lines(id);
  for (;;) {
    if (clock.now() > deadline) {
      return Unexpected(NetworkError::timedOut());
    }
    auto chunk = stream.read(waitUntil(clock, deadline));
    if (!chunk) {
      return Unexpected(chunk.error());
    }
    const BodyChunk& piece = chunk.value();
    if (piece.kind == BodyChunk::Kind::end) {
      return lines.finish();
    }
    // Line by line, with the deadline checked before each: one large piece of many lines (each
    // of which may re-parse the pending data) must not hold the probe past its deadline.
    std::string_view rest = piece.bytes;
    while (!rest.empty()) {
      if (clock.now() > deadline) {
        return Unexpected(NetworkError::timedOut());
      }
      const auto lineEnd = rest.find_first_of("\r\n");
      // The line end goes along with its line, so CRLF arrives as two pieces: "data: 1\r", then
      // "\n" alone. A tail without a line end is fed as it is and continued by the next chunk.
      const std::size_t take = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
      if (lines.feed(rest.substr(0, take))) {
        return lines.takeAnswer();
      }
      rest.remove_prefix(take);
    }
  }
}

HTTPOutcome<json> parseSSEJSON(std::string_view body, std::optional<int64_t> id) {
  if (!Unicode::isValidUTF8(body)) {
    return Unexpected(ProbeError::protocolError("Invalid SSE encoding"));
  }
  SSEObjectJudge judge(id);
  // Payloads are judged line by line and not joined, unlike a message spread over several data
  // lines in an event stream.
  for (const std::string& line : SSEDataLines::splitAllNewlines(body)) {
    const auto payload = SSEDataLines::payload(line);
    if (!payload || payload->empty() || *payload == "[DONE]") {
      continue;
    }
    auto parsed = Json::parse(*payload);
    if (parsed && parsed->is_object() && judge.offer(std::move(*parsed))) {
      return judge.takeAnswer();
    }
  }
  return judge.finish(true);
}

bool isForAnotherRequest(const json& message, int64_t id) {
  const auto found = message.find("id");
  if (found == message.end()) {
    return false;
  }
  if (found->is_number()) {
    const double value = found->get<double>();
    if (found->is_number_integer()) {
      // A negative `id` would wrap in the cast: -1 would equal 18446744073709551615, hence the
      // extra test.
      return found->is_number_unsigned() ? found->get<uint64_t>() != static_cast<uint64_t>(id) || id < 0
                                         : found->get<int64_t>() != id;
    }
    // A floating-point id is compared by its whole part, so 3.0 names request 3.
    const double whole = std::trunc(value);
    return !std::isfinite(whole) || whole != static_cast<double>(id);
  }
  if (found->is_string()) {
    // The text "3" matches 3, but "03" does not.
    return found->get<std::string>() != std::to_string(id);
  }
  // A null id, which JSON-RPC uses when the request's id could not be read, does not count as
  // another request's.
  return false;
}

bool isTransient(const HTTPFailure& failure) {
  return failure.isTransient();
}

HTTPOutcome<json> parseJSON(std::string_view text) {
  if (auto parsed = Json::parse(text)) {
    return std::move(*parsed);
  }
  // Only to learn the parser's wording: every value is discarded as it is read.
  const auto discard = [](int, json::parse_event_t, json&) { return false; };
  // This second parse has exceptions switched on, as the message exists only in the exception.
  try {
    const json ignored = json::parse(text.begin(), text.end(), discard, true, false);
    (void)ignored;
  } catch (const json::exception& error) {
    std::string what = error.what();
    if (what.rfind('[', 0) == 0) {
      const auto end = what.find("] ");
      if (end != std::string::npos) {
        what.erase(0, end + 2);
      }
    }
    return Unexpected(
        HTTPFailure::json("The data couldn't be read because it isn't in the correct format: " + what));
  }
  return Unexpected(HTTPFailure::json("The data couldn't be read because it is nested too deeply."));
}

HTTPOutcome<PostResult> postJSON(Exchange& exchange,
                                 const std::string& url,
                                 const std::string& body,
                                 const TextMap& headers,
                                 Duration deadline,
                                 bool expectResponse,
                                 double cap) {
  auto seconds = timeoutInterval(exchange.clock, deadline, cap);
  if (!seconds) {
    return Unexpected(seconds.error());
  }
  HTTPRequest request;
  request.method = "POST";
  request.url = url;
  request.body = body;
  request.timeout = std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds.value()));
  for (const auto& [name, value] : headers) {
    // The list can hold a name twice, so the caller's versions of these two are left out, in
    // whatever case, before the fixed ones are added.
    if (!sameName(name, "Content-Type") && !sameName(name, "Accept")) {
      request.headers.emplace_back(name, value);
    }
  }
  request.headers.emplace_back("Content-Type", "application/json");
  request.headers.emplace_back("Accept", "application/json, text/event-stream");

  auto sent = exchange.session.send(std::move(request));
  if (!sent) {
    return Unexpected(sent.error());
  }
  // The stream is dropped on every return below, which ends the transfer.
  HTTPStream& stream = *sent.value();
  const HTTPResponse& response = stream.response();
  if (response.status < 100) {
    return Unexpected(ProbeError::protocolError("Invalid HTTP response"));
  }
  PostResult result;
  result.sessionId = response.header("Mcp-Session-Id");
  if (response.status < 200 || response.status > 299) {
    auto errorBody = collect(stream, kErrorBodyLimit, exchange.clock, deadline, false);
    if (!errorBody) {
      return Unexpected(errorBody.error());
    }
    std::string text = std::move(errorBody).value();
    // A body kept to its limit may end inside a character: that part of a character is not the
    // server's fault, and the rest is still quoted.
    if (text.size() == kErrorBodyLimit) {
      text.resize(completeUTF8Prefix(text));
    }
    // A body shorter than the limit is not trimmed above, so if it ends inside a character it is
    // dropped whole and the status is reported without a quote.
    if (!Unicode::isValidUTF8(text)) {
      text.clear();
    }
    return Unexpected(ProbeError::httpError(response.status, std::move(text)));
  }
  // The body stays unread and `result.json` remains an empty object.
  if (!expectResponse) {
    return result;
  }
  const auto id = awaitedID(body);
  const auto contentType = response.header("Content-Type");
  // A substring test, since the type may carry parameters such as "; charset=utf-8". A missing
  // type takes the JSON path.
  auto message =
      contentType && Unicode::lowercased(*contentType).find("text/event-stream") != std::string::npos
          ? answer(stream, id, exchange.clock, deadline)
          : jsonAnswer(stream, id, exchange.clock, deadline);
  if (!message) {
    return Unexpected(message.error());
  }
  result.json = std::move(message).value();
  return result;
}

} // namespace torvik::HTTPProbe
