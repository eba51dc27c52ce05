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

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// A word that the cut would split is left out whole, back to the blank before it: a secret
// value cut there would otherwise show in part. A text that is one long word is cut where the
// limit falls.
std::string cut(std::string text, std::size_t maxLength) {
  if (Unicode::graphemeCount(text) <= maxLength) {
    return text;
  }
  std::string kept = Unicode::graphemePrefix(text, maxLength);
  if (!kept.empty() && !isBlank(kept.back()) && !isBlank(text[kept.size()])) {
    const auto blank = kept.find_last_of(" \t");
    if (blank != std::string::npos && kept.find_first_not_of(" \t") < blank) {
      kept.resize(blank);
    }
  }
  while (!kept.empty() && isBlank(kept.back())) {
    kept.pop_back();
  }
  return kept + "\u2026";
}

bool isQuiet(char32_t c) {
  constexpr uint32_t kMask = U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & kMask) != 0 || Unicode::isWhitespaceOrNewline(c);
}

} // namespace

std::string joined(std::string_view head, std::string_view tail, bool dropped) {
  if (!dropped) {
    // Head and tail are one stream cut at a byte count: joined as they came, so that neither a
    // line nor a character nor a secret value that spans the cut is split.
    std::string whole;
    whole.reserve(head.size() + tail.size());
    whole.append(head).append(tail);
    return Unicode::sanitizedUTF8(whole);
  }
  // The bytes between head and tail are gone, and with them the middle of the lines on either
  // side. Those pieces are left out (a secret value cut there would be shown in part); only a
  // side that holds no whole line keeps its piece, with the mark right against it.
  const std::vector<std::string_view> headLines = TextLines::split(head);
  const std::vector<std::string_view> tailLines = TextLines::split(tail);
  const std::string_view keptHead =
      headLines.size() > 1 ? head.substr(0, static_cast<std::size_t>(headLines.back().data() - head.data()))
                           : head;
  const std::string_view keptTail =
      tailLines.size() > 1 ? tail.substr(static_cast<std::size_t>(tailLines[1].data() - tail.data())) : tail;
  std::string text = Unicode::sanitizedUTF8(keptHead);
  text += "\u2026";
  if (tailLines.size() > 1) {
    text += "\n";
  }
  text += Unicode::sanitizedUTF8(keptTail);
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
