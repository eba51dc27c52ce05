/*
 * Turns the raw bytes of an event stream into one JSON answer. feed() cuts the bytes into lines,
 * endLine() joins each line's data to m_pending and tries to parse the whole, and an object that
 * parses goes to m_judge, which decides whether it is the answer. The state of the line, the last
 * CR and the pending data live in members, so a chunk may break off anywhere. When feed() never
 * says true, finish() settles the outcome.
 */
#include "probe/SSEDataLines.h"

#include "platform/Json.h"
#include "platform/Text.h"
#include "platform/Unicode.h"
#include "probe/HTTPExchange.h"
#include "probe/MCPJSONRPC.h"

namespace torvik {

namespace {} // namespace

bool SSEObjectJudge::offer(nlohmann::json object) {
  // With an awaited id, an object that is not its response is dropped and not even kept as the
  // last one seen.
  if (m_id) {
    if (MCPJSONRPC::isResponse(object, *m_id)) {
      m_answer = std::move(object);
      return true;
    }
    return false;
  }
  if (object.contains("result") || object.contains("error")) {
    m_answer = std::move(object);
    return true;
  }
  m_lastSeen = std::move(object);
  return false;
}

HTTPOutcome<nlohmann::json> SSEObjectJudge::finish(bool sawLine) {
  if (!m_id && m_lastSeen) {
    return std::move(*m_lastSeen);
  }
  if (!sawLine) {
    return Unexpected(ProbeError::noData());
  }
  if (!m_id) {
    return Unexpected(ProbeError::protocolError("No JSON in SSE stream"));
  }
  return Unexpected(
      ProbeError::protocolError("No answer to request " + std::to_string(*m_id) + " in SSE stream"));
}

std::optional<std::string> SSEDataLines::payload(std::string_view line) {
  const std::string_view text = Text::trimSpacesAndTabs(line);
  if (text.rfind("data:", 0) != 0) {
    return std::nullopt;
  }
  return std::string(Text::trimSpacesAndTabs(text.substr(5)));
}

std::vector<std::string> SSEDataLines::splitAllNewlines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::size_t skip = 0;
    if (c == '\n' || c == '\v' || c == '\f') {
      skip = 1;
    } else if (c == '\r') {
      skip = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    } else if (text.compare(i, 2, "\xC2\x85") == 0) {
      skip = 2;
    } else if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) {
      skip = 3;
    }
    if (skip == 0) {
      current += c;
      continue;
    }
    lines.push_back(std::move(current));
    current.clear();
    // The loop's own ++i steps over the last newline byte: in "a\r\nb" skip is 2, so i goes from 1
    // to 2 and then to 3, at b.
    i += skip - 1;
  }
  if (!current.empty()) {
    lines.push_back(std::move(current));
  }
  return lines;
}

bool SSEDataLines::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\r') {
      m_afterCR = true;
      if (endLine()) {
        return true;
      }
      continue;
    }
    if (c == '\n') {
      // This LF belongs to a CR that has already ended the line, perhaps in an earlier chunk.
      if (m_afterCR) {
        m_afterCR = false;
        continue;
      }
      if (endLine()) {
        return true;
      }
      continue;
    }
    m_afterCR = false;
    if (m_tooLong) {
      continue;
    }
    if (m_line.size() >= HTTPProbe::kEventLineLimit) {
      m_line.clear();
      m_line.shrink_to_fit();
      m_tooLong = true;
      continue;
    }
    m_line += c;
  }
  return false;
}

bool SSEDataLines::endLine() {
  // Cleaning waits for the whole line because a chunk may end inside a multi-byte character. An
  // overlong line reads as empty and leaves m_pending as it was.
  const std::string text = m_tooLong ? std::string() : Unicode::sanitizedUTF8(m_line);
  m_line.clear();
  m_tooLong = false;
  m_sawLine = true;
  const auto data = payload(text);
  if (!data || data->empty() || *data == "[DONE]") {
    return false;
  }
  std::string candidate = m_pending.empty() ? *data : m_pending + "\n" + *data;
  auto parsed = Json::parse(candidate);
  if (parsed && parsed->is_object()) {
    m_pending.clear();
    return m_judge.offer(std::move(*parsed));
  }
  // Not an object yet, so it waits for more: {"id":1, fails alone but parses once "result":{}} is
  // joined to it. Past the limit the data is dropped and gathering starts again.
  m_pending = candidate.size() > HTTPProbe::kPendingDataLimit ? std::string() : std::move(candidate);
  return false;
}

HTTPOutcome<nlohmann::json> SSEDataLines::finish() {
  // A body may end without a newline; what is left counts as a line and can still complete the
  // answer.
  if (!m_line.empty() || m_tooLong) {
    if (endLine()) {
      return takeAnswer();
    }
  }
  return m_judge.finish(m_sawLine);
}

} // namespace torvik
