#include "process/StderrText.h"

#include "platform/Regex.h"
#include "platform/Text.h"
#include "platform/Unicode.h"
#include "process/TextLines.h"

#include <unicode/uchar.h>
#include <vector>

namespace torvik::StderrText {

namespace {

const Regex& nodeBanner() {
  static const Regex regex(R"(^Node\.js v\d)");
  return regex;
}

const Regex& stackFrame() {
  static const Regex regex(R"(^at\s)");
  return regex;
}

const Regex& errorCause() {
  static const Regex regex("^(?:[A-Za-z][A-Za-z0-9_]*Error:|error:|panic:)",
                           Regex::Options{.caseInsensitive = true});
  return regex;
}

const Regex& tracebackHeader() {
  static const Regex regex(R"(^Traceback\b)", Regex::Options{.caseInsensitive = true});
  return regex;
}

std::vector<std::string> nonEmptyLines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view piece : TextLines::split(text)) {
    piece = Text::trimSpacesAndTabs(piece);
    if (!piece.empty()) {
      lines.emplace_back(piece);
    }
  }
  return lines;
}

std::string cut(std::string text, std::size_t maxLength) {
  if (Unicode::graphemeCount(text) <= maxLength) {
    return text;
  }
  return Unicode::graphemePrefix(text, maxLength) + "\u2026";
}

bool isQuiet(char32_t c) {
  constexpr uint32_t kMask = U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & kMask) != 0 || Unicode::isWhitespaceOrNewline(c);
}

} // namespace

std::string joined(std::string_view head, std::string_view tail, bool dropped) {
  std::string text = Unicode::sanitizedUTF8(head);
  if (!tail.empty() || dropped) {
    text += "\n";
    if (dropped) {
      text += "\u2026\n";
    }
    text += Unicode::sanitizedUTF8(tail);
  }
  return text;
}

bool isNoise(std::string_view line) {
  bool quiet = true;
  for (char32_t c : Unicode::codePoints(line)) {
    if (!isQuiet(c)) {
      quiet = false;
      break;
    }
  }
  return quiet || stackFrame().search(line) || nodeBanner().search(line);
}

std::string tail(std::string_view text, std::size_t maxLines, std::size_t maxLength, bool raw) {
  std::vector<std::string> lines;
  for (auto& line : nonEmptyLines(text)) {
    if (raw || !isNoise(line)) {
      lines.push_back(std::move(line));
    }
  }
  const std::size_t first = lines.size() > maxLines ? lines.size() - maxLines : 0;
  std::string result;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (!result.empty()) {
      result += ' ';
    }
    result += lines[i];
  }
  return cut(std::move(result), maxLength);
}

std::optional<std::string> firstErrorLine(std::string_view text, std::size_t maxLength) {
  const auto lines = nonEmptyLines(text);
  for (const Regex* regex : {&errorCause(), &tracebackHeader()}) {
    for (const auto& line : lines) {
      if (regex->search(line)) {
        return cut(line, maxLength);
      }
    }
  }
  return std::nullopt;
}

std::string reason(std::string_view text, std::size_t maxTailLines, std::size_t maxLength) {
  const std::string filtered = tail(text, maxTailLines, maxLength, false);
  const auto cause = firstErrorLine(text, maxLength);
  if (filtered.empty()) {
    return cause ? *cause : tail(text, maxTailLines, maxLength, true);
  }
  if (!cause || filtered.find(*cause) != std::string::npos) {
    return filtered;
  }
  return *cause + " \u2014 " + filtered;
}

} // namespace torvik::StderrText
