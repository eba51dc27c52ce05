#include "process/StderrText.h"

#include "masking/SecretMask.h"
#include "platform/Regex.h"
#include "platform/Text.h"
#include "platform/Unicode.h"
#include "process/TextLines.h"

#include <algorithm>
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

// A word that the cut would split is left out whole, back to the blank before it. A text that is
// one long word is cut where the limit falls. The text is masked already, and its masks are never
// cut.
std::string cut(std::string text, std::size_t maxLength) {
  // Counted up to the limit only: a line of a megabyte is not counted to its end.
  if (Unicode::graphemePrefix(text, maxLength).size() == text.size()) {
    return text;
  }
  std::string kept = SecretMask::cut(text, maxLength);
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

// Where the text ends once a character that its last bytes begin, but do not finish, is left out.
std::size_t endOfWholeCharacters(std::string_view text) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) {
      continue; // a continuation byte: its lead is further back
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

// Where the text begins once the end of a character whose beginning is gone, and the combining
// marks that belonged to it, are left out.
std::size_t startOfWholeCharacters(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    ++start;
  }
  while (start < text.size()) {
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const auto scalars = Unicode::codePoints(text.substr(start, length));
    if (scalars.size() != 1 || !Unicode::isMark(scalars.front())) {
      break;
    }
    start += length;
  }
  return start;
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
  // A side that keeps its piece ends or begins on a character's boundary, so that the piece of a
  // value there reads as the value's own characters and is found beside the mark.
  const std::string_view keptHead =
      headLines.size() > 1 ? head.substr(0, static_cast<std::size_t>(headLines.back().data() - head.data()))
                           : head.substr(0, endOfWholeCharacters(head));
  const std::string_view keptTail =
      tailLines.size() > 1 ? tail.substr(static_cast<std::size_t>(tailLines[1].data() - tail.data()))
                           : tail.substr(startOfWholeCharacters(tail));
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

std::string reason(std::string_view text,
                   std::size_t maxTailLines,
                   std::size_t maxLength,
                   const std::vector<std::string>& known) {
  // Masked before any line is picked or cut, so that a value is masked whole wherever it stands.
  const std::string shown = SecretMask::scrub(text, known);
  const std::string filtered = tail(shown, maxTailLines, maxLength, false);
  const auto cause = firstErrorLine(shown, maxLength);
  if (filtered.empty()) {
    return cause ? *cause : tail(shown, maxTailLines, maxLength, true);
  }
  if (!cause || filtered.find(*cause) != std::string::npos) {
    return filtered;
  }
  return *cause + " \u2014 " + filtered;
}

} // namespace torvik::StderrText
