#pragma once

#include "probe/HTTPFailure.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// Picks the answer among the JSON objects that "data:" lines carry: the answer to the awaited
/// request id, or, when no id is awaited, the first object with a result or an error (failing
/// that, the last object seen).
class SSEObjectJudge {
public:
  explicit SSEObjectJudge(std::optional<int64_t> id) : m_id(id) {}

  /// Offers one object; true when it is the answer.
  bool offer(nlohmann::json object);
  /// The answer, once offer() said true.
  nlohmann::json takeAnswer() { return std::move(m_answer); }
  /// The outcome when no more data comes; `sawLine` false means the body held no line at all.
  HTTPOutcome<nlohmann::json> finish(bool sawLine);

private:
  std::optional<int64_t> m_id;
  nlohmann::json m_answer;
  std::optional<nlohmann::json> m_lastSeen;
};

/// Reads an event stream as it arrives, byte by byte: lines end at CR, LF or CR LF, "data:" lines
/// are joined with line feeds until they parse as JSON, and reading stops at the first answer.
/// Blank lines neither end nor reset the data, so an answer pretty-printed over several lines is
/// still found. Lines and pending data are bounded.
class SSEDataLines {
public:
  explicit SSEDataLines(std::optional<int64_t> id) : m_judge(id) {}

  /// Feeds the next bytes; true as soon as the answer is complete.
  bool feed(std::string_view bytes);
  /// The answer, once feed() said true.
  nlohmann::json takeAnswer() { return m_judge.takeAnswer(); }
  /// The outcome at the end of the body.
  HTTPOutcome<nlohmann::json> finish();

  /// The payload of a "data:" line, both trimmed of spaces and tabs; nothing for other lines.
  static std::optional<std::string> payload(std::string_view line);
  /// Splits text at every newline: LF, VT, FF, CR, CR LF, NEL, LS and PS.
  static std::vector<std::string> splitAllNewlines(std::string_view text);

private:
  bool endLine();

  SSEObjectJudge m_judge;
  std::string m_line;
  bool m_tooLong = false;
  bool m_afterCR = false;
  bool m_sawLine = false;
  std::string m_pending;
};

} // namespace torvik
