#include "platform/Numbers.h"
#include "platform/Unicode.h"
#include "switches/JSONSpanEditor.h"
#include "switches/JSONSpanText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace torvik::JSONSpanEditor {

namespace {

/// Containers nested this deep or deeper are refused, so that hostile input cannot exhaust the
/// stack of the recursive parser.
constexpr int kMaxDepth = 256;

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// Reads the four hex digits of a \u escape at the offset.
std::optional<char32_t> hexUnit(std::string_view raw, std::size_t at) {
  if (at + 4 > raw.size()) {
    return std::nullopt;
  }
  char32_t unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int digit = Numbers::hexDigitValue(raw[i]);
    if (digit < 0) {
      return std::nullopt;
    }
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return unit;
}

/// True when none of the eight bytes ends or interrupts a plain ASCII run of string text: no
/// quote, backslash, line feed or byte with the high bit set.
bool plainASCIIWord(const char* bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  const auto zeroByte = [&](std::uint64_t x) { return (x - ones) & ~x & highs; };
  return ((word & highs) | zeroByte(word ^ (ones * '"')) | zeroByte(word ^ (ones * '\\')) |
          zeroByte(word ^ (ones * '\n'))) == 0;
}

/// Decodes a string's contents (between its quotes) by the RFC 8259 rules: raw control
/// characters, unknown escapes and unpaired surrogates are refused.
std::optional<std::string> decodeString(std::string_view raw) {
  // Most strings hold no escape: their text is their value.
  if (raw.find('\\') == std::string_view::npos) {
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      return std::nullopt;
    }
    return std::string(raw);
  }
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (static_cast<unsigned char>(c) < 0x20) {
      return std::nullopt;
    }
    if (c != '\\') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= raw.size()) {
      return std::nullopt;
    }
    const char escape = raw[i + 1];
    i += 2;
    switch (escape) {
    case '"':
    case '\\':
    case '/':
      out += escape;
      break;
    case 'b':
      out += '\b';
      break;
    case 'f':
      out += '\f';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case 't':
      out += '\t';
      break;
    case 'u': {
      std::optional<char32_t> unit = hexUnit(raw, i);
      if (!unit) {
        return std::nullopt;
      }
      i += 4;
      char32_t scalar = *unit;
      if (scalar >= 0xDC00 && scalar <= 0xDFFF) {
        return std::nullopt; // a low surrogate without its high half
      }
      if (scalar >= 0xD800 && scalar <= 0xDBFF) {
        if (i + 1 >= raw.size() || raw[i] != '\\' || raw[i + 1] != 'u') {
          return std::nullopt;
        }
        const std::optional<char32_t> low = hexUnit(raw, i + 2);
        if (!low || *low < 0xDC00 || *low > 0xDFFF) {
          return std::nullopt;
        }
        i += 6;
        scalar = 0x10000 + ((scalar - 0xD800) << 10) + (*low - 0xDC00);
      }
      out += Unicode::encode(scalar);
      break;
    }
    default:
      return std::nullopt;
    }
  }
  return out;
}

/// Reads JSON as agents write it (comments, trailing commas) into spans. Walks the UTF-8 bytes
/// and counts code points as it goes; every character with a meaning here is ASCII.
class SpanParser {
public:
  explicit SpanParser(std::string_view text) : m_text(text) {}

  /// The byte the parser stopped at: where a failed document met what it does not take.
  std::size_t position() const { return m_pos; }

  std::optional<JSONSpan> document() {
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") {
      m_pos = 3;
      m_codePoint = 1;
    }
    skipTrivia();
    std::optional<JSONSpan> root = value();
    if (!root) {
      return std::nullopt;
    }
    skipTrivia();
    if (!atEnd()) {
      return std::nullopt;
    }
    return root;
  }

private:
  bool atEnd() const { return m_pos >= m_text.size(); }
  char peek() const { return m_text[m_pos]; }
  bool peekIs(std::size_t ahead, char c) const {
    return m_pos + ahead < m_text.size() && m_text[m_pos + ahead] == c;
  }
  void advanceASCII(std::size_t count = 1) {
    m_pos += count;
    m_codePoint += count;
  }
  void advanceCodePoint() {
    ++m_pos;
    while (m_pos < m_text.size() && isContinuationByte(m_text[m_pos])) {
      ++m_pos;
    }
    ++m_codePoint;
  }

  void skipTrivia() {
    while (!atEnd()) {
      const char c = peek();
      if (JSONSpanEditor::detail::isJSONWhitespace(c)) {
        advanceASCII();
      } else if (c == '/' && peekIs(1, '/')) {
        advanceASCII(2);
        while (!atEnd() && peek() != '\n') {
          advanceCodePoint();
        }
      } else if (c == '/' && peekIs(1, '*')) {
        advanceASCII(2);
        // Searched from after the opener, so "/*/" does not close itself; unclosed runs to the end.
        while (!atEnd() && !(peek() == '*' && peekIs(1, '/'))) {
          advanceCodePoint();
        }
        if (!atEnd()) {
          advanceASCII(2);
        }
      } else {
        return;
      }
    }
  }

  std::optional<JSONSpan> value() {
    if (atEnd() || m_depth >= kMaxDepth) {
      return std::nullopt;
    }
    switch (peek()) {
    case '"':
      return stringValue();
    case '[':
      return array();
    case '{':
      return object();
    default:
      return other();
    }
  }

  std::optional<std::string> stringText() {
    advanceASCII(); // the opening quote
    const std::size_t rawStart = m_pos;
    while (true) {
      // Configs are mostly long strings: plain ASCII text is passed over eight bytes at a time.
      while (m_text.size() - m_pos >= 8 && plainASCIIWord(m_text.data() + m_pos)) {
        advanceASCII(8);
      }
      if (atEnd() || peek() == '\n') {
        return std::nullopt;
      }
      if (peek() == '\\') {
        advanceASCII();
        if (atEnd() || peek() == '\n') {
          return std::nullopt;
        }
        advanceCodePoint();
        continue;
      }
      if (peek() == '"') {
        const std::size_t rawEnd = m_pos;
        advanceASCII();
        return decodeString(m_text.substr(rawStart, rawEnd - rawStart));
      }
      advanceCodePoint();
    }
  }

  std::optional<JSONSpan> stringValue() {
    JSONSpan span;
    span.kind = JSONSpan::Kind::string;
    span.start = m_codePoint;
    std::optional<std::string> text = stringText();
    if (!text) {
      return std::nullopt;
    }
    span.text = std::move(*text);
    span.end = m_codePoint;
    return span;
  }

  std::optional<JSONSpan> array() {
    JSONSpan span;
    span.kind = JSONSpan::Kind::array;
    span.start = m_codePoint;
    advanceASCII();
    ++m_depth;
    skipTrivia();
    while (!atEnd()) {
      if (peek() == ']') {
        advanceASCII();
        --m_depth;
        span.end = m_codePoint;
        return span;
      }
      std::optional<JSONSpan> element = value();
      if (!element) {
        return std::nullopt;
      }
      span.elements.push_back(std::move(*element));
      skipTrivia();
      if (atEnd()) {
        return std::nullopt;
      }
      if (peek() == ',') {
        advanceASCII();
        skipTrivia();
      } else if (peek() != ']') {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<JSONSpan> object() {
    JSONSpan span;
    span.kind = JSONSpan::Kind::object;
    span.start = m_codePoint;
    advanceASCII();
    ++m_depth;
    while (true) {
      skipTrivia();
      if (atEnd()) {
        return std::nullopt;
      }
      if (peek() == '}') {
        advanceASCII();
        --m_depth;
        span.end = m_codePoint;
        return span;
      }
      if (peek() != '"') {
        return std::nullopt;
      }
      JSONSpan::Member member;
      member.keyStart = m_codePoint;
      std::optional<std::string> key = stringText();
      if (!key) {
        return std::nullopt;
      }
      member.key = std::move(*key);
      skipTrivia();
      if (atEnd() || peek() != ':') {
        return std::nullopt;
      }
      advanceASCII();
      skipTrivia();
      std::optional<JSONSpan> memberValue = value();
      if (!memberValue) {
        return std::nullopt;
      }
      member.value = std::move(*memberValue);
      span.members.push_back(std::move(member));
      skipTrivia();
      if (atEnd()) {
        return std::nullopt;
      }
      if (peek() == ',') {
        advanceASCII();
      } else if (peek() != '}') {
        return std::nullopt;
      }
    }
  }

  /// Any other run of characters, unvalidated: up to a comma, a closing bracket, whitespace or "/".
  std::optional<JSONSpan> other() {
    JSONSpan span;
    span.start = m_codePoint;
    while (!atEnd()) {
      const char c = peek();
      if (c == ',' || c == '}' || c == ']' || c == '/' || JSONSpanEditor::detail::isJSONWhitespace(c)) {
        break;
      }
      advanceCodePoint();
    }
    span.end = m_codePoint;
    if (span.end == span.start) {
      return std::nullopt;
    }
    return span;
  }

  std::string_view m_text;
  std::size_t m_pos = 0;       ///< byte offset
  std::size_t m_codePoint = 0; ///< code points before m_pos
  int m_depth = 0;
};

} // namespace

std::optional<JSONSpan> parse(std::string_view text) {
  // Positions are code points of the text; bytes that are not UTF-8 have none.
  if (!Unicode::isValidUTF8(text)) {
    return std::nullopt;
  }
  return SpanParser(text).document();
}

std::optional<std::size_t> unreadFrom(std::string_view text) {
  if (!Unicode::isValidUTF8(text)) {
    // A line feed is never part of a longer sequence: the first line that is not UTF-8 holds it.
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      if (!Unicode::isValidUTF8(text.substr(start, end - start))) {
        return start;
      }
      start = end + 1;
    }
    return 0;
  }
  SpanParser parser(text);
  if (parser.document()) {
    return std::nullopt;
  }
  return parser.position();
}

} // namespace torvik::JSONSpanEditor
