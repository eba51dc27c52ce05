#pragma once

#include "platform/Unicode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How programs print a value (in markup, in the escapes of C, Python, YAML and the shell, in
// colour), for the masking tests and fuzz target that plant a known value in those forms.
namespace torvik::test::printed {

/// `value` as exactly `digits` hexadecimal digits, in upper or lower case.
inline std::string hex(unsigned value, std::size_t digits, bool upper) {
  const char* const digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out(digits, '0');
  for (std::size_t i = digits; i > 0; --i, value >>= 4) {
    out[i - 1] = digitsOf[value & 0xF];
  }
  return out;
}

/// Markup: the names for "<>&\"'" and decimal references beyond ASCII; or hexadecimal references
/// for every character but letters and digits (where `hexEverything`; the fuzz target keeps only
/// capitals and digits as they are, where `onlyCapitals`).
inline std::string markupEscaped(std::string_view text, bool hexEverything, bool onlyCapitals = false) {
  std::string out;
  for (const char32_t c : Unicode::codePoints(text)) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (!onlyCapitals && c >= 'a' && c <= 'z');
    if (hexEverything && !plain) {
      out += "&#x" + hex(c, c > 0xFFFF ? 5 : c > 0xFF ? 4 : 2, false) + ";";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&apos;";
    } else if (c >= 0x80) {
      out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

/// Python's repr of bytes, of the UTF-8 bytes of a text: `\xc3\xa4` beyond ASCII and for control
/// characters, `\\`, `\'`, `\n`, `\r`, `\t`.
inline std::string pythonBytes(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (c == '\n' || c == '\r' || c == '\t') {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x" + hex(byte, 2, false);
    } else {
      out += c;
    }
  }
  return out;
}

/// A text with each character beyond ASCII (and each control character) escaped by its number,
/// as Python's ascii() writes it (`\xe4` up to U+00FF, `\u03a9`, `\U0001f98a`) and, in upper
/// case, YAML's double-quoted scalars (`\xE4`); the backslash and the quote escaped.
inline std::string codePointEscaped(std::string_view text, char quote, bool upper) {
  std::string out;
  for (const char32_t c : Unicode::codePoints(text)) {
    if (c == '\\' || c == static_cast<char32_t>(quote)) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c <= 0xFF) {
      out += "\\x" + hex(c, 2, upper);
    } else if (c <= 0xFFFF) {
      out += "\\u" + hex(c, 4, upper);
    } else {
      out += "\\U" + hex(c, 8, upper);
    }
  }
  return out;
}

/// C's octal escapes of the UTF-8 bytes beyond ASCII and of control characters (`\303\244`), as
/// a shell's ANSI-C quotes (`$'…'`) write them, with the backslash and `quote` escaped.
inline std::string octalEscaped(std::string_view text, char quote) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == quote) {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += c;
    }
  }
  return out;
}

/// The inside of a shell's single quotes, a single quote written as `'\''` (as `set -x` writes
/// it) or `'"'"'`.
inline std::string shellSingleQuoted(std::string_view text, bool doubleQuotedQuote = false) {
  std::string out;
  for (const char c : text) {
    out += c == '\'' ? (doubleQuotedQuote ? "'\"'\"'" : "'\\''") : std::string(1, c);
  }
  return out;
}

/// The inside of a shell's double quotes: `\$`, `\``, `\"` and `\\`.
inline std::string shellDoubleQuoted(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '$' || c == '`' || c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out;
}

/// The text with colour codes (`ESC[22m ESC[33m`, ESC written as `escape`) in its middle, between
/// two characters, as a program that colours a part of what it prints writes it.
inline std::string coloured(std::string_view text, std::string_view escape = "\x1b") {
  const std::vector<char32_t> scalars = Unicode::codePoints(text);
  std::string out;
  for (std::size_t i = 0; i < scalars.size(); ++i) {
    if (i == scalars.size() / 2) {
      out += std::string(escape) + "[22m" + std::string(escape) + "[33m";
    }
    out += Unicode::encode(scalars[i]);
  }
  return out;
}

} // namespace torvik::test::printed
