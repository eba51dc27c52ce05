#include "masking/KnownCutRemains.h"

#include "masking/HTMLReferences.h"
#include "masking/KnownEscapes.h"

#include <algorithm>
#include <array>
#include <string>

namespace torvik::SecretMask::detail {

namespace {

// Where byte escapes that a cut left unfinished were read, each as a byte or as the character of
// its number (two bytes): three of them at most.
constexpr std::size_t kMostStrayBytes = 6;

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isOctalDigit(char c) {
  return c >= '0' && c <= '7';
}

bool isNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool allOf(std::string_view text, bool (*test)(char)) {
  return std::all_of(text.begin(), text.end(), test);
}

// A terminal's control sequence: its parameters, then the bytes between them and its end.
bool isParameterByte(char c) {
  return c >= 0x30 && c <= 0x3F;
}

bool isIntermediateByte(char c) {
  return c >= 0x20 && c <= 0x2F;
}

// The shell's ways to write a single quote inside single quotes.
constexpr std::array<std::string_view, 2> kQuotedQuotes = {"'\\''", "'\"'\"'"};

std::size_t strayBytesAtStart(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && count < kMostStrayBytes && static_cast<unsigned char>(text[count]) >= 0x80) {
    ++count;
  }
  return count;
}

// Whether a text is the beginning of a control sequence: ESC, then "[" and parameters, or the
// bytes before a final one.
bool isControlSequenceBeginning(std::string_view text) {
  if (text.empty() || text[0] != '\x1b') {
    return false;
  }
  std::string_view rest = text.substr(1);
  if (!rest.empty() && rest[0] == '[') {
    rest.remove_prefix(1);
    while (!rest.empty() && isParameterByte(rest[0])) {
      rest.remove_prefix(1);
    }
  }
  return allOf(rest, isIntermediateByte);
}

// Whether a text is the beginning of one escape that a cut ended: "\\", "\\u00", "\\x", "\\30",
// "%", "%4", "&", "&#x3", "&am", "'\\'"; after the bytes of characters left unfinished.
bool isOneEscapeBeginning(std::string_view text) {
  text.remove_prefix(strayBytesAtStart(text));
  if (text.empty()) {
    return true;
  }
  const std::string_view rest = text.substr(1);
  switch (text[0]) {
  case '\\':
    if (rest.empty()) {
      return true;
    }
    switch (rest[0]) {
    case 'u':
      return rest.size() <= 4 && allOf(rest.substr(1), isHexDigit);
    case 'U':
      return rest.size() <= 8 && allOf(rest.substr(1), isHexDigit);
    case 'x':
      return rest.size() <= 2 && allOf(rest.substr(1), isHexDigit);
    default:
      return rest.size() <= 2 && rest[0] <= '3' && allOf(rest, isOctalDigit);
    }
  case '%':
    return rest.size() <= 1 && allOf(rest, isHexDigit);
  case '&':
    return rest.size() < kLongestHTMLReferenceName &&
           std::all_of(rest.begin(), rest.end(), [](char c) { return c == '#' || isNameCharacter(c); });
  case '\'':
    return std::any_of(kQuotedQuotes.begin(), kQuotedQuotes.end(), [text](std::string_view quote) {
      return text.size() < quote.size() && quote.starts_with(text);
    });
  default:
    return isControlSequenceBeginning(text);
  }
}

// Whether a text is the end of a control sequence: parameters and the bytes after them, then the
// final byte ("3m", "[0m", "(B").
bool isControlSequenceEnd(std::string_view text) {
  if (text.empty() || text.back() < 0x40 || text.back() > 0x7E) {
    return false;
  }
  std::string_view rest = text.substr(0, text.size() - 1);
  if (rest.starts_with('[')) {
    rest.remove_prefix(1);
  }
  while (!rest.empty() && isParameterByte(rest[0])) {
    rest.remove_prefix(1);
  }
  return allOf(rest, isIntermediateByte);
}

// Whether a text is one piece that passes `isPiece`, or a few (in a text escaped twice, or where a
// control sequence's ESC was escaped): what a cut left of an escape, and of the escape that escape
// stood for. After the first, each piece is `shortest` characters or more.
bool isRunOf(std::string_view text, bool (*isPiece)(std::string_view), std::size_t shortest) {
  constexpr std::size_t kMostPieces = 3;
  if (isPiece(text)) {
    return true;
  }
  // The ends of runs of one piece, then of two.
  std::array<bool, kLongestLeftByCut + 1> reached{};
  for (std::size_t to = 1; to <= text.size(); ++to) {
    reached[to] = isPiece(text.substr(0, to));
  }
  for (std::size_t pieces = 2; pieces <= kMostPieces; ++pieces) {
    std::array<bool, kLongestLeftByCut + 1> next{};
    for (std::size_t from = 1; from + shortest <= text.size(); ++from) {
      for (std::size_t to = from + shortest; reached[from] && to <= text.size(); ++to) {
        next[to] = next[to] || isPiece(text.substr(from, to - from));
      }
    }
    if (next[text.size()]) {
      return true;
    }
    reached = next;
  }
  return false;
}

// Whether a text is the beginning of an escape that a cut ended. In a text escaped twice, the
// beginning of an escape that one wrote can be followed by the beginning of the escape it ended in
// ("%c%" of "%25%63%6").
bool isEscapeBeginning(std::string_view text) {
  return text.size() <= kLongestLeftByCut && isRunOf(text, isOneEscapeBeginning, 1);
}

// Whether a text is the end of one escape that a cut began: "00e4", "4", "u00e4", "xc3", "03",
// "t;", "x3c;", "''", "3m".
bool isOneEscapeEnd(std::string_view part) {
  if (part.back() == ';') {
    part.remove_suffix(1);
    return part.size() < kLongestHTMLReferenceName &&
           std::all_of(part.begin(), part.end(), [](char c) { return c == '#' || isNameCharacter(c); });
  }
  if (std::any_of(kQuotedQuotes.begin(), kQuotedQuotes.end(), [part](std::string_view quote) {
        return part.size() < quote.size() && quote.ends_with(part);
      })) {
    return true;
  }
  if (isControlSequenceEnd(part)) {
    return true;
  }
  const char kind = part.front();
  if (kind == 'u' || kind == 'U' || kind == 'x') {
    part.remove_prefix(1);
  }
  return part.size() <= (kind == 'U' ? 8U : 4U) && allOf(part, isHexDigit);
}

// Whether a text is the end of an escape that a cut began, before the bytes of characters left
// unfinished. In a text escaped twice, the end of an escape can be followed by the rest of the
// escape whose beginning it wrote ("mp;#201;" of "&amp;#201;").
bool isEscapeEnd(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text.size() - end < kMostStrayBytes &&
         static_cast<unsigned char>(text[end - 1]) >= 0x80) {
    --end;
  }
  const std::string_view part = text.substr(0, end);
  if (part.empty()) {
    return !text.empty();
  }
  return part.size() <= kLongestLeftByCut && isRunOf(part, isOneEscapeEnd, 2);
}

// Whether a text is one character (one scalar) of UTF-8.
bool isOneCharacter(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  return length == text.size() && std::all_of(text.begin() + 1, text.end(), isContinuationByte);
}

std::size_t firstCharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  return std::min<std::size_t>(text.size(), lead < 0x80    ? 1
                                            : lead >= 0xF0 ? 4
                                            : lead >= 0xE0 ? 3
                                            : lead >= 0xC0 ? 2
                                                           : 1);
}

std::size_t lastCharacterLength(std::string_view text) {
  std::size_t length = 1;
  while (length < text.size() && length < 4 && isContinuationByte(text[text.size() - length])) {
    ++length;
  }
  return length;
}

} // namespace

// What a cut can leave between the piece of a value before it and the mark: a character whose
// mark it took (the value holds the two composed), then a space of a wrapped line or the
// beginning of an escape.
bool isLeftBeforeCut(std::string_view between) {
  const auto isRest = [](std::string_view rest) { return rest == " " || isEscapeBeginning(rest); };
  if (isOneCharacter(between) || isRest(between)) {
    return true;
  }
  const std::size_t first = firstCharacterLength(between);
  return isOneCharacter(between.substr(0, first)) && isRest(between.substr(first));
}

// What a cut can leave between the mark and the piece of a value after it: the end of an escape or
// a line's indentation, then a mark whose letter it took.
bool isLeftAfterCut(std::string_view between) {
  const auto isRest = [](std::string_view rest) { return rest == " " || isEscapeEnd(rest); };
  if (isOneCharacter(between) || isRest(between)) {
    return true;
  }
  const std::size_t last = lastCharacterLength(between);
  const std::string_view rest = between.substr(0, between.size() - last);
  if (!isOneCharacter(between.substr(between.size() - last))) {
    return false;
  }
  if (isRest(rest)) {
    return true;
  }
  // A mark after the end of an escape composes with its last letter (a control sequence's final
  // "m" and U+0301 read "ḿ"): a character beyond ASCII may stand for a letter and its mark.
  if (last == 1 || rest.empty()) {
    return false;
  }
  std::string withLetter(rest);
  withLetter += ' ';
  for (const char letter : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) {
    withLetter.back() = letter;
    if (isEscapeEnd(withLetter)) {
      return true;
    }
  }
  return false;
}

} // namespace torvik::SecretMask::detail
