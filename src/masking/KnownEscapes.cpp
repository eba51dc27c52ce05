/*
 * Turns one escape, or one character as written, at a given position of a text into a `ReadUnit`:
 * the character, its bytes and the stretch `from` to `to` it was read from. The readers first
 * collect a number or a run of bytes, pass it through `decodedUTF8` or `isScalar`, and fill the
 * unit last, so one that returns false has left the unit untouched. `setScalar` and
 * `setCharacters` write the character but not the stretch, which each reader adds itself. The
 * readers keep no state between calls; the caller passes a position inside the text and picks the
 * reader that suits the character there.
 */
#include "masking/KnownEscapes.h"

#include "masking/HTMLReferences.h"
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
  // The first byte is read before `left` is looked at, so callers must pass at least one byte.
  const unsigned char lead = bytes[0];
  // ASCII returns before `isScalar`, so a NUL byte comes back as scalar 0 with length 1; success
  // is told by the length, not by the scalar.
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t length = 0;
  char32_t scalar = 0;
  char32_t smallest = 0;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and leads above 0xF4 only numbers
  // beyond U+10FFFF.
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
  // Refuses overlong forms and surrogates: E0 80 AF spells 0x2F, below the 0x800 that three bytes
  // must reach, and ED A0 80 spells 0xD800.
  if (scalar < smallest || !isScalar(static_cast<long>(scalar))) {
    return {0, 0};
  }
  return {scalar, length};
}

// What the lead byte claims, not whether it is valid: 0xFF gives 4. Callers use it to bound how
// many escapes they gather, never more than their four-byte arrays hold, and leave the judgement
// to `decodedUTF8`.
std::size_t sequenceLength(unsigned char lead) {
  return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// A unit of one or two characters, well-formed UTF-8 that fits it.
void setCharacters(ReadUnit& unit, std::string_view characters) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(characters.data());
  unit.scalar = decodedUTF8(bytes, characters.size()).first;
  unit.valid = true;
  unit.copied = false;
  // Each character has exactly one byte that is no continuation byte: "a" with U+0301 is 61 CC 81,
  // which counts 2.
  unit.scalars = static_cast<std::size_t>(
      std::count_if(characters.begin(), characters.end(), [](char c) { return !isContinuationByte(c); }));
  unit.length = std::min(characters.size(), unit.bytes.size());
  std::copy_n(characters.begin(), unit.length, unit.bytes.begin());
}

// The byte that a backslash escape at `at` writes in hexadecimal (`\xc3`) or octal (`\303`), as
// many as a UTF-8 sequence needs; -1 where none stands there. Each takes four bytes of the text.
long escapedByte(std::string_view text, std::size_t at, bool hex) {
  if (at + 4 > text.size() || text[at] != '\\') {
    return -1;
  }
  if (hex) {
    return text[at + 1] == 'x' ? hexNumber(text, at + 2, 2) : -1;
  }
  const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  // A first digit of 3 at most keeps the number within a byte: `\377` is 3 * 64 + 7 * 8 + 7 = 255.
  if (text[at + 1] < '0' || text[at + 1] > '3' || !isOctal(text[at + 2]) || !isOctal(text[at + 3])) {
    return -1;
  }
  return (text[at + 1] - '0') * 64 + (text[at + 2] - '0') * 8 + (text[at + 3] - '0');
}

// Byte escapes at `at`: the UTF-8 sequence they spell, or the character of the first one's number.
bool readByteEscapes(std::string_view text, std::size_t at, bool hex, ByteEscapes bytesAre, ReadUnit& unit) {
  const long lead = escapedByte(text, at, hex);
  if (lead < 0) {
    return false;
  }
  char32_t scalar = static_cast<char32_t>(lead);
  std::size_t length = 1;
  // Octal escapes are tried as UTF-8 whatever `bytesAre` says; only hexadecimal ones can be read
  // as code points.
  if (!hex || bytesAre == ByteEscapes::utf8) {
    std::array<unsigned char, 4> bytes{static_cast<unsigned char>(lead)};
    std::size_t count = 1;
    for (; count < sequenceLength(bytes[0]); ++count) {
      const long next = escapedByte(text, at + 4 * count, hex);
      if (next < 0) {
        break;
      }
      bytes[count] = static_cast<unsigned char>(next);
    }
    // `\xc3\xa4` gathers C3 A4 and becomes U+00E4 over eight bytes of text. A lone `\xe4` decodes
    // to nothing, so the scalar stays 0xE4 and the length one escape.
    if (const auto [decoded, decodedLength] = decodedUTF8(bytes.data(), count); decodedLength > 0) {
      scalar = decoded;
      length = decodedLength;
    }
  }
  if (!isScalar(static_cast<long>(scalar))) {
    return false;
  }
  setScalar(unit, scalar);
  unit.from = at;
  unit.to = at + 4 * length;
  return true;
}

// `\uXXXX`, a surrogate pair as one character; `\UXXXXXXXX`.
bool readUnicodeEscape(std::string_view text, std::size_t at, ReadUnit& unit) {
  const bool longForm = text[at + 1] == 'U';
  long scalar = hexNumber(text, at + 2, longForm ? 8 : 4);
  std::size_t to = at + (longForm ? 10 : 6);
  if (!longForm && scalar >= 0xD800 && scalar <= 0xDBFF && to + 1 < text.size() && text[to] == '\\' &&
      text[to + 1] == 'u') {
    const long low = hexNumber(text, to + 2, 4);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      scalar = 0x10000 + ((scalar - 0xD800) << 10) + (low - 0xDC00);
      to += 6;
    }
  }
  // Also catches a low half standing alone and a `\U` escape with a surrogate's number.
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

// The character a backslash and one letter stand for; 0 for none.
char32_t escapedCharacter(char letter) {
  // The two lists run in parallel, so a letter and its character must be added at the same
  // position. No letter stands for NUL, which leaves 0 free to mean none.
  constexpr std::string_view kLetters = "\"\\/'$`?abeEfnrtv";
  constexpr std::array<char32_t, kLetters.size()> kCharacters = {
      '"', '\\', '/', '\'', '$', '`', '?', '\a', '\b', 0x1B, 0x1B, '\f', '\n', '\r', '\t', '\v'};
  const auto which = kLetters.find(letter);
  return which == std::string_view::npos ? 0 : kCharacters[which];
}

} // namespace

void setScalar(ReadUnit& unit, char32_t scalar) {
  const std::string bytes = Unicode::encode(scalar);
  unit.scalar = scalar;
  unit.valid = true;
  unit.copied = false;
  unit.scalars = 1;
  unit.length = std::min(bytes.size(), unit.bytes.size());
  std::copy_n(bytes.begin(), unit.length, unit.bytes.begin());
}

// The character at `at` as written.
void readWritten(std::string_view text, std::size_t at, ReadUnit& unit) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data()) + at;
  const auto [scalar, length] = decodedUTF8(bytes, text.size() - at);
  unit.valid = length > 0;
  unit.scalar = scalar;
  unit.copied = true;
  unit.scalars = 1;
  unit.from = at;
  // A malformed byte still takes one byte, so a caller that goes on from `unit.to` moves forward.
  unit.length = std::max<std::size_t>(length, 1);
  unit.to = at + unit.length;
  std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(at), unit.length, unit.bytes.begin());
}

bool readBackslashEscape(std::string_view text, std::size_t at, ByteEscapes bytes, ReadUnit& unit) {
  if (at + 1 >= text.size()) {
    return false;
  }
  const char letter = text[at + 1];
  if (letter == 'u' || letter == 'U') {
    return readUnicodeEscape(text, at, unit);
  }
  // Digits from 4 up fall through to `escapedCharacter`, which knows no digits, and are refused.
  if (letter == 'x' || (letter >= '0' && letter <= '3')) {
    return readByteEscapes(text, at, letter == 'x', bytes, unit);
  }
  const char32_t character = escapedCharacter(letter);
  if (character == 0) {
    return false;
  }
  setScalar(unit, character);
  unit.from = at;
  unit.to = at + 2;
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
  std::size_t count = 1;
  // Each escape takes three bytes of text, so the next is looked for at `at + 3 * count`; the
  // first gap ends the run.
  for (; count < sequenceLength(bytes[0]); ++count) {
    const std::size_t escape = at + 3 * count;
    const long next = escape < text.size() && text[escape] == '%' ? hexNumber(text, escape + 1, 2) : -1;
    if (next < 0) {
      break;
    }
    bytes[count] = static_cast<unsigned char>(next);
  }
  const auto [scalar, length] = decodedUTF8(bytes.data(), count);
  unit.from = at;
  // Only the first escape is used up, even if more were gathered: in `%E4%20` the unit is the byte
  // E4, and `%20` is left for the next read.
  if (length == 0) {
    unit.valid = false;
    unit.copied = false;
    unit.scalars = 1;
    unit.bytes[0] = static_cast<char>(bytes[0]);
    unit.length = 1;
    unit.to = at + 3;
    return true;
  }
  setScalar(unit, scalar);
  unit.to = at + 3 * length;
  return true;
}

bool readReference(std::string_view text, std::size_t at, ReadUnit& unit) {
  // The name and its semicolon: "&#x10FFFF;" is shorter than the longest name.
  const std::size_t semicolon = text.substr(at, kLongestHTMLReferenceName + 1).find(';');
  // A semicolon at 3 or later means a name of two characters or more, which makes `name[1]` below
  // readable; `&#;` is refused here.
  if (semicolon == std::string_view::npos || semicolon < 3) {
    return false;
  }
  const std::string_view name = text.substr(at + 1, semicolon - 1);
  if (name[0] != '#') {
    const auto isNameCharacter = [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (!std::all_of(name.begin(), name.end(), isNameCharacter)) {
      return false;
    }
    // The lookup wants the semicolon with the name, so this takes one character more than `name`:
    // "lt;" for `&lt;`.
    const auto characters = htmlReference(text.substr(at + 1, semicolon));
    if (!characters) {
      return false;
    }
    setCharacters(unit, *characters);
    unit.from = at;
    unit.to = at + semicolon + 1;
    return true;
  }
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  // Seven digits are enough for U+10FFFF in decimal (1114111) and keep the sum below from
  // overflowing; longer runs, even of leading zeros, are refused.
  if (digits.empty() || digits.size() > 7) {
    return false;
  }
  long scalar = 0;
  for (const char c : digits) {
    const int digit = hex ? hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) {
      return false;
    }
    scalar = scalar * (hex ? 16 : 10) + digit;
  }
  if (!isScalar(scalar)) {
    return false;
  }
  setScalar(unit, static_cast<char32_t>(scalar));
  unit.from = at;
  unit.to = at + semicolon + 1;
  return true;
}

bool readQuotedQuote(std::string_view text, std::size_t at, ReadUnit& unit) {
  const std::string_view rest = text.substr(at);
  const std::size_t length = rest.starts_with("'\\''") ? 4 : rest.starts_with("'\"'\"'") ? 5 : 0;
  if (length == 0) {
    return false;
  }
  setScalar(unit, '\'');
  unit.from = at;
  unit.to = at + length;
  return true;
}

bool holdsUTF8InByteEscapes(std::string_view text) {
  ReadUnit unit;
  for (auto at = text.find("\\x"); at != std::string_view::npos; at = text.find("\\x", at + 1)) {
    // One escape takes four bytes of text, so a longer stretch means that several were joined into
    // one character; `\x41` or a lone `\xe4` does not count.
    if (readByteEscapes(text, at, true, ByteEscapes::utf8, unit) && unit.to - unit.from > 4) {
      return true;
    }
  }
  return false;
}

} // namespace torvik::SecretMask::detail
