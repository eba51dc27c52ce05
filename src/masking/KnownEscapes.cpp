#include "masking/KnownEscapes.h"

#include "platform/Numbers.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace torvik::SecretMask::detail {

namespace {

using Numbers::hexDigitValue;

// The number that `digits` hexadecimal digits at `at` spell; -1 where they do not.
long hexNumber(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) {
    return -1;
  }
  long value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const int digit = hexDigitValue(text[i]);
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

void setScalar(ReadUnit& unit, char32_t scalar) {
  const std::string bytes = Unicode::encode(scalar);
  unit.scalar = scalar;
  unit.valid = true;
  unit.copied = false;
  unit.length = std::min(bytes.size(), unit.bytes.size());
  std::copy_n(bytes.begin(), unit.length, unit.bytes.begin());
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isNameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes of a character whose other bytes are on the other side of a cut, or that a percent escape
// there left unfinished.
std::size_t strayBytesAtStart(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size() && count < 3 && static_cast<unsigned char>(text[count]) >= 0x80) {
    ++count;
  }
  return count;
}

// Whether a text is the beginning of an escape that a cut ended: "\\", "\\u00", "%", "%4", "&",
// "&#x3", "&am"; after the bytes of a character left unfinished.
bool isEscapeBeginning(std::string_view text) {
  text.remove_prefix(strayBytesAtStart(text));
  if (text.empty()) {
    return true;
  }
  const std::string_view rest = text.substr(1);
  switch (text[0]) {
  case '\\':
    return rest.empty() ||
           (rest[0] == 'u' && rest.size() <= 4 && std::all_of(rest.begin() + 1, rest.end(), isHexDigit));
  case '%':
    return rest.size() <= 1 && std::all_of(rest.begin(), rest.end(), isHexDigit);
  case '&':
    return rest.size() <= 8 &&
           std::all_of(rest.begin(), rest.end(), [](char c) { return c == '#' || isNameCharacter(c); });
  default:
    return false;
  }
}

// Whether a text is the end of an escape that a cut began: "00e4", "4", "u00e4", "t;", "x3c;";
// before the bytes of a character it left unfinished.
bool isEscapeEnd(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text.size() - end < 3 && static_cast<unsigned char>(text[end - 1]) >= 0x80) {
    --end;
  }
  std::string_view part = text.substr(0, end);
  if (part.empty()) {
    return !text.empty();
  }
  if (part.back() == ';') {
    part.remove_suffix(1);
    return part.size() <= 8 &&
           std::all_of(part.begin(), part.end(), [](char c) { return c == '#' || isNameCharacter(c); });
  }
  if (part.front() == 'u') {
    part.remove_prefix(1);
  }
  return part.size() <= 4 && std::all_of(part.begin(), part.end(), isHexDigit);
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

// The character at `at` as written.
void readWritten(std::string_view text, std::size_t at, ReadUnit& unit) {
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
bool readJSONEscape(std::string_view text, std::size_t at, ReadUnit& unit) {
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
bool readPercentEscape(std::string_view text, std::size_t at, ReadUnit& unit) {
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
bool readReference(std::string_view text, std::size_t at, ReadUnit& unit) {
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
      const int digit = hex ? hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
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
  return isOneCharacter(between.substr(between.size() - last)) &&
         isRest(between.substr(0, between.size() - last));
}

} // namespace torvik::SecretMask::detail
