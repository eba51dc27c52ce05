/*
 * Reads server-sent events one at a time against a time limit. nextEvent() pulls lines from a
 * LineReader, gathers the data lines and asks a BraceScanner whether the event is complete, since
 * blank lines are skipped and not taken as its end. The LineReader keeps unread bytes between
 * calls, so successive calls on a stream must share one reader.
 */
#include "probe/SSEEvents.h"

#include "platform/MonotonicClock.h"

#include <algorithm>

namespace torvik::SSEProbe {

// The depth carries over from line to line. Feeding {"a":"}" leaves it at 1, because the brace
// inside the quotes is not counted. A closing bracket at depth 0 is ignored, so the depth never
// goes negative.
void BraceScanner::feed(std::string_view line) {
  for (const char c : line) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '"') {
        inString = false;
      } else if (c == '\\') {
        escaped = true;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  inString = false;
  escaped = false;
}

HTTPOutcome<std::optional<std::string>> LineReader::nextLine(Duration until) {
  std::string line;
  bool tooLong = false;
  for (;;) {
    while (m_offset < m_buffer.size()) {
      const char c = m_buffer[m_offset++];
      // The flag is a member because the LF of a CR LF pair may come in a later chunk or a later
      // call.
      if (c == '\n' && m_afterCR) {
        m_afterCR = false;
        continue;
      }
      m_afterCR = c == '\r';
      if (c == '\r' || c == '\n') {
        return std::optional<std::string>(tooLong ? std::string() : std::move(line));
      }
      if (tooLong) {
        continue;
      }
      if (line.size() >= kLineLimit) {
        line.clear();
        line.shrink_to_fit();
        tooLong = true;
        continue;
      }
      line += c;
    }
    m_buffer.clear();
    m_offset = 0;
    // A last line without a newline is still returned; the next call then finds nothing left and
    // reports the end.
    if (m_ended) {
      if (line.empty() && !tooLong) {
        return std::optional<std::string>();
      }
      return std::optional<std::string>(tooLong ? std::string() : std::move(line));
    }
    // The clock is read only when the buffer is used up, so a whole line already received is
    // returned even after `until`. A waiting chunk brings no bytes and leads back here with a
    // shorter wait.
    const Duration wait = until - m_clock.now();
    if (wait <= Duration::zero()) {
      return Unexpected(NetworkError::timedOut());
    }
    auto chunk = m_stream.read(wait);
    if (!chunk) {
      return Unexpected(chunk.error());
    }
    switch (chunk.value().kind) {
    case BodyChunk::Kind::data:
      m_buffer = std::move(chunk.value().bytes);
      break;
    case BodyChunk::Kind::end:
      m_ended = true;
      break;
    case BodyChunk::Kind::waiting:
      break;
    }
  }
}

HTTPOutcome<Event> nextEvent(LineReader& lines, std::optional<std::string_view> named, Duration until) {
  std::string name = "message";
  std::string data;
  bool hasData = false;
  std::size_t count = 0;
  BraceScanner scanner;
  const auto reset = [&] {
    data.clear();
    hasData = false;
    count = 0;
    scanner = BraceScanner();
  };
  for (;;) {
    auto next = lines.nextLine(until);
    if (!next) {
      return Unexpected(next.error());
    }
    if (!next.value()) {
      return Unexpected(ProbeError::noData());
    }
    const std::string& line = *next.value();
    if (line.empty() || line.front() == ':') {
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    const std::string_view field = std::string_view(line).substr(0, colon);
    std::string_view value = std::string_view(line).substr(colon + 1);
    if (!value.empty() && value.front() == ' ') {
      value.remove_prefix(1);
    }
    if (field == "event") {
      name = std::string(value);
      reset();
      continue;
    }
    if (field != "data") {
      continue;
    }
    if (hasData) {
      data += '\n';
    }
    data += value;
    hasData = true;
    count += value.size() + 1;
    // Endpoint data is complete after one line. Other data waits for its brackets: {"a":[ leaves
    // depth 2, and ]} on the next line brings it to 0. Text without brackets completes at once.
    bool complete = name == "endpoint";
    if (!complete) {
      scanner.feed(value);
      complete = scanner.depth < 1 || count > kEventDataLimit;
    }
    if (!complete) {
      continue;
    }
    Event event{name, std::move(data)};
    reset();
    if (!named || event.name == *named) {
      return event;
    }
    // The name of a dropped event must not pass to later data lines that have no event line of
    // their own.
    name = "message";
  }
}

} // namespace torvik::SSEProbe
