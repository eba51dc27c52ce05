#include "masking/KnownReading.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <array>

namespace torvik::SecretMask::detail {

namespace {

// One character as a reading meets it: its scalar, its bytes in the reading, and the stretch of
// the original text it was read from.
struct Unit {
  char32_t scalar = 0;
  bool valid = false;  ///< a well-formed scalar; a malformed byte is read as itself
  bool copied = false; ///< its bytes are the original's
  std::size_t from = 0;
  std::size_t to = 0;
  std::array<char, 4> bytes{};
  std::size_t length = 0;

  std::string_view text() const { return {bytes.data(), length}; }
};

unsigned char byteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The number that `digits` hexadecimal digits at `at` spell; -1 where they do not.
long hexNumber(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) {
    return -1;
  }
  long value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

bool isScalar(long value) {
  return value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// The well-formed UTF-8 sequence at the start of `bytes`: its scalar and its length (0 where none).
std::pair<char32_t, std::size_t> decodedUTF8(const unsigned char* bytes, std::size_t left) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t length = 0;
  char32_t scalar = 0;
  char32_t smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, scalar = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, scalar = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, scalar = lead & 0x07, smallest = 0x10000;
  } else {
    return {0, 0};
  }
  if (left < length) {
    return {0, 0};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) {
      return {0, 0};
    }
    scalar = scalar << 6 | (bytes[i] & 0x3F);
  }
  if (scalar < smallest || !isScalar(static_cast<long>(scalar))) {
    return {0, 0};
  }
  return {scalar, length};
}

void setScalar(Unit& unit, char32_t scalar) {
  const std::string bytes = Unicode::encode(scalar);
  unit.scalar = scalar;
  unit.valid = true;
  unit.copied = false;
  unit.length = std::min(bytes.size(), unit.bytes.size());
  std::copy_n(bytes.begin(), unit.length, unit.bytes.begin());
}

// The character at `at` as written.
void readWritten(std::string_view text, std::size_t at, Unit& unit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const auto [scalar, length] = decodedUTF8(bytes, text.size() - at);
  unit.valid = length > 0;
  unit.scalar = scalar;
  unit.copied = true;
  unit.from = at;
  unit.length = std::max<std::size_t>(length, 1);
  unit.to = at + unit.length;
  std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(at), unit.length, unit.bytes.begin());
}

// A JSON string escape at `at` (a backslash): `\"`, `\\`, `\/`, the control letters and `\uXXXX`,
// a surrogate pair as one character.
bool readJSONEscape(std::string_view text, std::size_t at, Unit& unit) {
  if (at + 1 >= text.size()) {
    return false;
  }
  std::size_t to = at + 2;
  long scalar = 0;
  switch (text[at + 1]) {
  case '"':
  case '\\':
  case '/':
    scalar = text[at + 1];
    break;
  case 'b':
    scalar = '\b';
    break;
  case 'f':
    scalar = '\f';
    break;
  case 'n':
    scalar = '\n';
    break;
  case 'r':
    scalar = '\r';
    break;
  case 't':
    scalar = '\t';
    break;
  case 'u': {
    scalar = hexNumber(text, at + 2, 4);
    to = at + 6;
    if (scalar >= 0xD800 && scalar <= 0xDBFF && to + 1 < text.size() && text[to] == '\\' &&
        text[to + 1] == 'u') {
      const long low = hexNumber(text, to + 2, 4);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        scalar = 0x10000 + ((scalar - 0xD800) << 10) + (low - 0xDC00);
        to += 6;
      }
    }
    break;
  }
  default:
    return false;
  }
  if (scalar >= 0xD800 && scalar <= 0xDFFF) {
    // Half of a pair whose other half a cut took: it reads as nothing, as an invisible character.
    scalar = 0xFEFF;
  }
  if (!isScalar(scalar)) {
    return false;
  }
  setScalar(unit, static_cast<char32_t>(scalar));
  unit.from = at;
  unit.to = to;
  return true;
}

// A percent escape at `at`, with the escapes after it that complete a UTF-8 sequence. A byte that
// begins no well-formed sequence is read as that byte.
bool readPercentEscape(std::string_view text, std::size_t at, Unit& unit) {
  const long lead = hexNumber(text, at + 1, 2);
  if (lead < 0) {
    return false;
  }
  std::array<unsigned char, 4> bytes{static_cast<unsigned char>(lead)};
  const std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::size_t count = 1;
  for (; count < wanted; ++count) {
    const std::size_t escape = at + 3 * count;
    const long next = escape < text.size() && text[escape] == '%' ? hexNumber(text, escape + 1, 2) : -1;
    if (next < 0) {
      break;
    }
    bytes[count] = static_cast<unsigned char>(next);
  }
  const auto [scalar, length] = decodedUTF8(bytes.data(), count);
  unit.from = at;
  if (length == 0) {
    unit.valid = false;
    unit.copied = false;
    unit.bytes[0] = static_cast<char>(bytes[0]);
    unit.length = 1;
    unit.to = at + 3;
    return true;
  }
  setScalar(unit, scalar);
  unit.to = at + 3 * length;
  return true;
}

// An HTML or XML character reference at `at` (an ampersand): numeric, or one of the names that
// escape markup.
bool readReference(std::string_view text, std::size_t at, Unit& unit) {
  constexpr std::size_t kLongest = 10; // "&#x10FFFF;"
  const std::size_t semicolon = text.substr(at, kLongest).find(';');
  if (semicolon == std::string_view::npos || semicolon < 3) {
    return false;
  }
  const std::string_view name = text.substr(at + 1, semicolon - 1);
  long scalar = -1;
  if (name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) {
      return false;
    }
    scalar = 0;
    for (const char c : digits) {
      const int digit = hex ? hexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (digit < 0) {
        return false;
      }
      scalar = scalar * (hex ? 16 : 10) + digit;
    }
  } else {
    constexpr std::array<std::pair<std::string_view, char32_t>, 6> kNames = {
        {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}}};
    for (const auto& [known, character] : kNames) {
      if (name == known) {
        scalar = character;
      }
    }
  }
  if (!isScalar(scalar)) {
    return false;
  }
  setScalar(unit, static_cast<char32_t>(scalar));
  unit.from = at;
  unit.to = at + semicolon + 1;
  return true;
}

bool isEscapeStart(char c) {
  return c == '\\' || c == '%' || c == '&';
}

// Reads the character at `at` into `unit`; gives where the next one begins.
std::size_t readUnit(std::string_view text, std::size_t at, const Reading& reading, Unit& unit) {
  if (reading.decoded) {
    const char c = text[at];
    if (c == '+' && reading.plusIsSpace) {
      setScalar(unit, ' ');
      unit.from = at;
      unit.to = at + 1;
      return unit.to;
    }
    const bool escape = (c == '\\' && readJSONEscape(text, at, unit)) ||
                        (c == '%' && readPercentEscape(text, at, unit)) ||
                        (c == '&' && readReference(text, at, unit));
    if (escape) {
      return unit.to;
    }
  }
  readWritten(text, at, unit);
  return unit.to;
}

// The characters that SecretMask takes out of a text (SecretMaskInvisible.cpp), the joiner too.
bool isInvisible(char32_t c) {
  return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || c == 0x2060 ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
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

  void add(const Unit& unit) {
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
    if (unit.valid && unit.scalar >= 0x300 && m_scalars > 0 &&
        (!m_inSpace || (m_unwrapped && m_spaceBreaks)) && Unicode::isMark(unit.scalar)) {
      m_inSpace = false;
      m_characterCopied = m_characterCopied && unit.copied && unit.from == m_characterTo;
      m_character += unit.text();
      m_characterTo = unit.to;
      ++m_scalars;
      return;
    }
    flushCharacter();
    flushSpace();
    m_character.assign(unit.text());
    m_characterFrom = unit.from;
    m_characterTo = unit.to;
    m_characterCopied = unit.copied;
    m_scalars = 1;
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

  bool m_inSpace = false; ///< a run of white space is pending
  std::size_t m_spaceFrom = 0;
  std::size_t m_spaceTo = 0;
  bool m_spaceBreaks = false;
};

// Visible ASCII that the reading reads as written.
bool isPlain(char c, const Reading& reading) {
  return c > ' ' && c < 0x7F && !(reading.decoded && (isEscapeStart(c) || (c == '+' && reading.plusIsSpace)));
}

} // namespace

KnownReading::KnownReading(std::string_view text, Reading reading) {
  m_text.reserve(text.size());
  Writer writer(text, reading.unwrapped, m_text, m_segments);
  Unit unit;
  for (std::size_t at = 0; at < text.size();) {
    // A run of visible ASCII, with single spaces inside it, reads as written.
    std::size_t end = at;
    while (end < text.size()) {
      if (isPlain(text[end], reading)) {
        ++end;
      } else if (text[end] == ' ' && end > at && end + 1 < text.size() && isPlain(text[end + 1], reading)) {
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

bool holdsEscapes(std::string_view text) {
  Unit unit;
  for (auto at = text.find_first_of("\\%&"); at != std::string_view::npos;
       at = text.find_first_of("\\%&", at + 1)) {
    const char c = text[at];
    if ((c == '\\' && readJSONEscape(text, at, unit)) || (c == '%' && readPercentEscape(text, at, unit)) ||
        (c == '&' && readReference(text, at, unit))) {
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
