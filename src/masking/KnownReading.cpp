#include "masking/KnownReading.h"

#include "masking/KnownEscapes.h"
#include "masking/SecretMaskKnown.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>

namespace torvik::SecretMask::detail {

namespace {

unsigned char byteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The kind of escape that a character begins; 0 for none.
constexpr unsigned escapeKindOf(char c) {
  switch (c) {
  case '\\':
    return Escapes::backslash;
  case '\'':
    return Escapes::quotes;
  case '%':
    return Escapes::percent;
  case '&':
    return Escapes::references;
  default:
    return 0;
  }
}

bool isEscapeStart(char c, unsigned escapes) {
  return (escapeKindOf(c) & escapes) != 0;
}

// Reads the escape of one of the kinds `escapes` that stands at `at`, if one does.
bool readEscape(std::string_view text, std::size_t at, unsigned escapes, ByteEscapes bytes, ReadUnit& unit) {
  const char c = text[at];
  if (!isEscapeStart(c, escapes)) {
    return false;
  }
  switch (c) {
  case '\\':
    return readBackslashEscape(text, at, bytes, unit);
  case '\'':
    return readQuotedQuote(text, at, unit);
  case '%':
    return readPercentEscape(text, at, unit);
  default:
    return readReference(text, at, unit);
  }
}

// Reads the character at `at` into `unit`; gives where the next one begins.
std::size_t readUnit(std::string_view text, std::size_t at, const Reading& reading, ReadUnit& unit) {
  if (reading.escapes != 0) {
    if (text[at] == '+' && reading.plusIsSpace) {
      setScalar(unit, ' ');
      unit.from = at;
      unit.to = at + 1;
      return unit.to;
    }
    if (readEscape(text, at, reading.escapes, reading.bytes, unit)) {
      return unit.to;
    }
  }
  readWritten(text, at, unit);
  return unit.to;
}

// The White_Space property.
bool isSpace(char32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool isLineBreak(char32_t c) {
  return (c >= '\n' && c <= '\r') || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Writes a reading from the characters read: runs of white space folded, each character composed
// with the marks after it.
class Writer {
public:
  Writer(std::string_view original, bool unwrapped, std::string& text, std::vector<ReadSegment>& segments)
      : m_original(original), m_unwrapped(unwrapped), m_text(text), m_segments(segments) {}

  void add(const ReadUnit& unit) {
    if (unit.valid && isInvisible(unit.scalar)) {
      return;
    }
    if (unit.valid && isSpace(unit.scalar)) {
      // The character before stays open: a line break read as nothing can stand between a letter
      // and its mark.
      if (!m_inSpace) {
        m_inSpace = true;
        m_spaceFrom = unit.from;
        m_spaceBreaks = false;
      }
      m_spaceTo = unit.to;
      m_spaceBreaks = m_spaceBreaks || isLineBreak(unit.scalar);
      return;
    }
    // Combining marks begin at U+0300.
    if (unit.valid && unit.scalar >= 0x300 && m_scalars > 0 && m_characterValid &&
        (!m_inSpace || (m_unwrapped && m_spaceBreaks)) && Unicode::isMark(unit.scalar)) {
      m_inSpace = false;
      m_characterCopied = m_characterCopied && unit.copied && unit.from == m_characterTo;
      m_character += unit.text();
      m_characterTo = unit.to;
      m_scalars += unit.scalars;
      return;
    }
    flushCharacter();
    flushSpace();
    m_character.assign(unit.text());
    m_characterFrom = unit.from;
    m_characterTo = unit.to;
    m_characterCopied = unit.copied;
    m_characterValid = unit.valid;
    m_scalars = unit.scalars;
  }

  // Visible ASCII characters at [from, to) of the original, read as written: the last may yet
  // take marks.
  void addWritten(std::size_t from, std::size_t to) {
    flushCharacter();
    flushSpace();
    if (to - 1 > from) {
      emit(m_original.substr(from, to - 1 - from), from, to - 1, true);
    }
    m_character.assign(1, m_original[to - 1]);
    m_characterFrom = to - 1;
    m_characterTo = to;
    m_characterCopied = true;
    m_characterValid = true;
    m_scalars = 1;
  }

  void finish() {
    flushCharacter();
    flushSpace();
  }

private:
  void flushCharacter() {
    if (m_scalars == 0) {
      return;
    }
    if (m_scalars == 1) {
      emit(m_character, m_characterFrom, m_characterTo, m_characterCopied);
    } else {
      const std::string composed = Unicode::nfc(m_character);
      emit(composed, m_characterFrom, m_characterTo, m_characterCopied && composed == m_character);
    }
    m_scalars = 0;
  }

  void flushSpace() {
    if (!m_inSpace) {
      return;
    }
    m_inSpace = false;
    if (m_unwrapped && m_spaceBreaks) {
      return;
    }
    emit(" ", m_spaceFrom, m_spaceTo, m_spaceTo - m_spaceFrom == 1 && m_original[m_spaceFrom] == ' ');
  }

  void emit(std::string_view bytes, std::size_t from, std::size_t to, bool copied) {
    if (copied && !m_segments.empty()) {
      const ReadSegment& last = m_segments.back();
      if (last.copied && last.from + (m_text.size() - last.at) == from) {
        m_text += bytes;
        return;
      }
    }
    m_segments.push_back({m_text.size(), from, to, copied});
    m_text += bytes;
  }

  std::string_view m_original;
  bool m_unwrapped;
  std::string& m_text;
  std::vector<ReadSegment>& m_segments;

  std::string m_character; ///< the pending character and its marks
  std::size_t m_characterFrom = 0;
  std::size_t m_characterTo = 0;
  std::size_t m_scalars = 0;
  bool m_characterCopied = false;
  bool m_characterValid = false; ///< a malformed byte takes no marks

  bool m_inSpace = false; ///< a run of white space is pending
  std::size_t m_spaceFrom = 0;
  std::size_t m_spaceTo = 0;
  bool m_spaceBreaks = false;
};

constexpr char32_t kEscape = 0x1B;

// Where the control sequence whose ESC ends at `at` ends (ECMA-48: "[", parameters, intermediate
// bytes and a final one; or intermediate bytes and a final one, as "\x1b(B"); 0 where none does.
// Its bytes may be escaped too, as a program that prints the text of a colour writes them.
std::size_t controlSequenceEnd(std::string_view text, std::size_t at, const Reading& reading) {
  ReadUnit unit;
  const auto nextIn = [&](char32_t low, char32_t high) {
    if (at >= text.size()) {
      return false;
    }
    const std::size_t next = readUnit(text, at, reading, unit);
    if (!unit.valid || unit.scalar < low || unit.scalar > high) {
      return false;
    }
    at = next;
    return true;
  };
  if (nextIn('[', '[')) {
    while (nextIn(0x30, 0x3F)) {
    }
    while (nextIn(0x20, 0x2F)) {
    }
    return nextIn(0x40, 0x7E) ? at : 0;
  }
  bool intermediates = false;
  while (nextIn(0x20, 0x2F)) {
    intermediates = true;
  }
  return intermediates && nextIn(0x30, 0x7E) ? at : 0;
}

// For each way to read escapes (the kinds, and a plus sign as a space or not), the visible ASCII
// characters that it reads as written: a table, since every character of a text is looked up.
using PlainCharacters = std::array<bool, 128>;
constexpr std::size_t kPlainWays = (Escapes::all + 1) * 2;

constexpr std::array<PlainCharacters, kPlainWays> plainTables() {
  std::array<PlainCharacters, kPlainWays> tables{};
  for (std::size_t way = 0; way < kPlainWays; ++way) {
    const unsigned escapes = static_cast<unsigned>(way / 2);
    const bool plusIsSpace = way % 2 == 1 && escapes != 0;
    for (char c = '!'; c < 0x7F; ++c) {
      tables[way][static_cast<std::size_t>(c)] =
          (escapeKindOf(c) & escapes) == 0 && !(c == '+' && plusIsSpace);
    }
  }
  return tables;
}

constexpr std::array<PlainCharacters, kPlainWays> kPlainTables = plainTables();

const PlainCharacters& plainCharactersOf(const Reading& reading) {
  return kPlainTables[reading.escapes * 2 + (reading.plusIsSpace ? 1 : 0)];
}

bool isPlain(char c, const PlainCharacters& plain) {
  return static_cast<unsigned char>(c) < 0x80 && plain[static_cast<unsigned char>(c)];
}

} // namespace

KnownReading::KnownReading(std::string_view text, Reading reading) {
  m_text.reserve(text.size());
  Writer writer(text, reading.unwrapped, m_text, m_segments);
  ReadUnit unit;
  const PlainCharacters& plain = plainCharactersOf(reading);
  for (std::size_t at = 0; at < text.size();) {
    // A run of visible ASCII, with single spaces inside it, reads as written.
    std::size_t end = at;
    while (end < text.size()) {
      if (isPlain(text[end], plain)) {
        ++end;
      } else if (text[end] == ' ' && end > at && end + 1 < text.size() && isPlain(text[end + 1], plain)) {
        end += 2;
      } else {
        break;
      }
    }
    if (end > at) {
      writer.addWritten(at, end);
      at = end;
      continue;
    }
    at = readUnit(text, at, reading, unit);
    if (unit.valid && unit.scalar == kEscape) {
      // A control sequence shows nothing where it is printed: a colour inside a value, say.
      if (const std::size_t sequenceEnd = controlSequenceEnd(text, at, reading); sequenceEnd > 0) {
        at = sequenceEnd;
        continue;
      }
    }
    writer.add(unit);
  }
  writer.finish();
}

const ReadSegment& KnownReading::segmentOf(std::size_t at) const {
  const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), at,
                                      [](std::size_t value, const ReadSegment& s) { return value < s.at; });
  return *std::prev(after);
}

std::pair<std::size_t, std::size_t> KnownReading::original(std::size_t begin, std::size_t end) const {
  const ReadSegment& first = segmentOf(begin);
  const ReadSegment& last = segmentOf(end - 1);
  return {first.copied ? first.from + (begin - first.at) : first.from,
          last.copied ? last.from + (end - 1 - last.at) + 1 : last.to};
}

std::string readForm(std::string_view value) {
  return std::string(KnownReading(value, {}).text());
}

unsigned escapesHeld(std::string_view text, unsigned among) {
  unsigned held = 0;
  ReadUnit unit;
  for (std::size_t at = 0; at < text.size() && held != among; ++at) {
    const unsigned kind = escapeKindOf(text[at]);
    if ((among & kind & ~held) != 0 && readEscape(text, at, kind, ByteEscapes::utf8, unit)) {
      held |= kind;
    }
  }
  return held;
}

unsigned escapesBegun(std::string_view text) {
  unsigned begun = 0;
  for (const char c : text) {
    begun |= escapeKindOf(c);
  }
  return begun;
}

bool holdsEscape(std::string_view text, unsigned among) {
  ReadUnit unit;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned kind = escapeKindOf(text[at]) & among;
    if (kind != 0 && readEscape(text, at, kind, ByteEscapes::utf8, unit)) {
      return true;
    }
  }
  return false;
}

bool holdsLineBreak(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = byteAt(text, at);
    if ((c >= '\n' && c <= '\r') || (c == 0xC2 && at + 1 < text.size() && byteAt(text, at + 1) == 0x85) ||
        (c == 0xE2 && at + 2 < text.size() && byteAt(text, at + 1) == 0x80 &&
         (byteAt(text, at + 2) == 0xA8 || byteAt(text, at + 2) == 0xA9))) {
      return true;
    }
  }
  return false;
}

} // namespace torvik::SecretMask::detail
