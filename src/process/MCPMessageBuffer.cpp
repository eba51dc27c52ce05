/*
 * Cuts an incoming byte stream into messages, framed either by a Content-Length header or as one
 * JSON object per line, and skips log output in between. Bytes are appended as they arrive, and
 * nextMessage takes off one message per call; an empty optional means that more bytes are needed.
 * Consumed bytes are first only stepped over by m_start. Both m_start and m_lineFeedSearchFrom
 * index the whole string, so they have to move together when its front is erased.
 */
#include "process/MCPMessageBuffer.h"

#include "platform/Json.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/Unicode.h"
#include "process/TextLines.h"

#include <algorithm>
#include <cctype>

namespace torvik {

namespace {

constexpr std::string_view kContentLength = "content-length";
// Consumed bytes are dropped from the string once at least this many have piled up.
constexpr std::size_t kCompactAfter = 64 * 1024;

bool startsWithContentLength(std::string_view bytes) {
  if (bytes.size() < kContentLength.size()) {
    // A name that has only partly arrived does not match yet; nextMessage then treats it as an
    // unfinished line and keeps it.
    return false;
  }
  for (std::size_t i = 0; i < kContentLength.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(bytes[i])) != kContentLength[i]) {
      return false;
    }
  }
  return true;
}

// The length named by the first Content-Length line of the header, if it is a decimal integer.
std::optional<int64_t> headerLength(std::string_view header) {
  for (std::string_view line : TextLines::split(header)) {
    if (line.empty()) {
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == line.size()) {
      continue;
    }
    const std::string name = Unicode::lowercased(Text::trimSpacesAndTabs(line.substr(0, colon)));
    if (name != kContentLength) {
      continue;
    }
    // The first matching line decides, even when its value does not parse; a later one is not
    // tried.
    return Numbers::parseInt(Unicode::trimmed(line.substr(colon + 1)));
  }
  return std::nullopt;
}

} // namespace

void MCPMessageBuffer::append(std::string_view bytes) {
  m_bytes.append(bytes);
}

void MCPMessageBuffer::clear() {
  m_bytes.clear();
  m_start = 0;
  m_lineFeedSearchFrom = 0;
}

void MCPMessageBuffer::consume(std::size_t count) {
  m_start += count;
  if (m_start >= m_bytes.size()) {
    clear();
  } else if (m_start >= kCompactAfter && m_start * 2 >= m_bytes.size()) {
    m_bytes.erase(0, m_start);
    m_lineFeedSearchFrom = m_lineFeedSearchFrom > m_start ? m_lineFeedSearchFrom - m_start : 0;
    m_start = 0;
  }
}

ProbeOutcome<std::optional<std::string>> MCPMessageBuffer::contentLengthMessage() {
  const std::string_view bytes = buffer();
  // The header ends at its first blank line, written CR LF CR LF or LF LF. Only the header's
  // own bytes are searched, so a blank line inside a body or a later message never counts.
  const std::string_view window = bytes.substr(0, kMaxHeaderBytes + 4);
  const auto crlf = window.find("\r\n\r\n");
  const auto lflf = window.find("\n\n");
  std::size_t headerEnd = std::string_view::npos;
  std::size_t bodyStart = 0;
  // The earlier blank line wins. For "Content-Length: 2", CR LF CR LF and "{}", the header ends at
  // 17, the body starts at 21, and 23 bytes are consumed.
  if (crlf != std::string_view::npos && (lflf == std::string_view::npos || crlf < lflf)) {
    headerEnd = crlf;
    bodyStart = crlf + 4;
  } else if (lflf != std::string_view::npos) {
    headerEnd = lflf;
    bodyStart = lflf + 2;
  }
  if (headerEnd == std::string_view::npos) {
    if (bytes.size() <= kMaxHeaderBytes) {
      return std::optional<std::string>();
    }
    return Unexpected(ProbeError::protocolError("Content-Length header never ends"));
  }
  const std::string_view header = bytes.substr(0, headerEnd);
  std::optional<int64_t> length;
  if (Unicode::isValidUTF8(header)) {
    length = headerLength(header);
  }
  // The range is checked before the cast to size_t, where a negative length would become a huge
  // one. A header that is not valid UTF-8 fails here too, having left the length unset.
  if (!length || *length < 0 || *length > static_cast<int64_t>(kMaxMessageBytes)) {
    return Unexpected(ProbeError::protocolError("Invalid Content-Length header"));
  }
  const auto bodyLength = static_cast<std::size_t>(*length);
  // Nothing is consumed while the body is incomplete, so the next call reads the header again. A
  // length of 0 gives an empty string, which is a message, unlike the empty optional.
  if (bytes.size() - bodyStart < bodyLength) {
    return std::optional<std::string>();
  }
  // Copied before consume, which may erase or clear the bytes that the views point into.
  std::string body(bytes.substr(bodyStart, bodyLength));
  consume(bodyStart + bodyLength);
  return std::optional<std::string>(std::move(body));
}

ProbeOutcome<std::optional<std::string>> MCPMessageBuffer::nextMessage() {
  for (;;) {
    const std::string_view bytes = buffer();
    if (bytes.empty()) {
      return std::optional<std::string>();
    }
    const char first = bytes.front();
    if (first == ' ' || first == '\t' || first == '\n' || first == '\r') {
      consume(1);
      continue;
    }
    if (startsWithContentLength(bytes)) {
      return contentLengthMessage();
    }
    if (first == '{') {
      // Resumes where the last search without a line feed stopped, so a long message arriving in
      // pieces is not rescanned. The maximum covers a search position that consume has since
      // passed.
      const std::size_t searchFrom = std::max(m_lineFeedSearchFrom, m_start);
      const auto lineFeed = std::string_view(m_bytes).find('\n', searchFrom);
      if (lineFeed == std::string_view::npos) {
        m_lineFeedSearchFrom = m_bytes.size();
        if (bytes.size() <= kMaxMessageBytes) {
          return std::optional<std::string>();
        }
        return Unexpected(ProbeError::protocolError("Message too large (no line end)"));
      }
      std::string_view line = std::string_view(m_bytes).substr(m_start, lineFeed - m_start);
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      // The line is handed on unparsed: starting with a brace is enough here, unlike for an object
      // found inside a log line.
      std::string message(line);
      consume(lineFeed - m_start + 1);
      if (message.empty()) {
        continue;
      }
      return std::optional<std::string>(std::move(message));
    }

    // Output that is not a message (log lines): pass whole lines, but pick up a JSON object that
    // a line ends with.
    std::size_t position = 0;
    while (position < bytes.size()) {
      const std::string_view rest = bytes.substr(position);
      if (rest.front() == '{' || startsWithContentLength(rest)) {
        break;
      }
      const auto lineEnd = rest.find_first_of("\n\r");
      if (lineEnd == std::string_view::npos) {
        break;
      }
      const std::string_view lineText = rest.substr(0, lineEnd);
      // Only the first brace is tried, and everything from it to the line end must parse. In a
      // line reading ready {"id":1} the candidate starts at 6.
      if (const auto brace = lineText.find('{'); brace != std::string_view::npos) {
        const std::string_view candidate = lineText.substr(brace);
        if (Json::parseObject(candidate)) {
          std::string message(candidate);
          consume(position + lineEnd + 1);
          return std::optional<std::string>(std::move(message));
        }
      }
      position += lineEnd + 1;
    }
    if (position > 0) {
      // Drops the whole lines passed over and starts again with a fresh view, so a message that
      // follows them is read by its own branch.
      consume(position);
      continue;
    }
    // Here the buffer is a single unfinished line. It is kept while short, since it may still end
    // in an object or grow into a header, and dropped once over the limit.
    if (bytes.size() > kMaxNoiseBytes) {
      clear();
    }
    return std::optional<std::string>();
  }
}

} // namespace torvik
