#pragma once

#include "platform/Unicode.h"

#include <cstddef>
#include <string>
#include <string_view>

// How programs print a value in markup and hexadecimal, for the masking tests and fuzz target
// that plant a known value in those forms.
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

} // namespace torvik::test::printed
