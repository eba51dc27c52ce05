#pragma once

// What a reader of each form a program prints a text in reads in it: the escapes of JSON, URLs,
// markup, C, Python, YAML and the shell decoded, and what a terminal shows of control sequences.
// The secret masking fuzz target reads what it is shown with them, apart from the masking's own
// reading.

#include "platform/Numbers.h"
#include "platform/Unicode.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace torvik::fuzz {

inline long hexNumber(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) {
    return -1;
  }
  long value = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const int digit = Numbers::hexDigitValue(text[i]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

// JSON's string escapes read: `\uXXXX` (a surrogate pair as one character) and `\"\\/nrt`.
inline std::string jsonDecoded(std::string_view shown) {
  std::string out;
  for (std::size_t at = 0; at < shown.size();) {
    if (shown[at] == '\\' && at + 1 < shown.size()) {
      const char e = shown[at + 1];
      if (e == 'u' && hexNumber(shown, at + 2, 4) >= 0) {
        long scalar = hexNumber(shown, at + 2, 4);
        at += 6;
        if (scalar >= 0xD800 && scalar <= 0xDBFF && shown.substr(at, 2) == "\\u" &&
            hexNumber(shown, at + 2, 4) >= 0xDC00) {
          scalar = 0x10000 + ((scalar - 0xD800) << 10) + (hexNumber(shown, at + 2, 4) - 0xDC00);
          at += 6;
        }
        out += Unicode::encode(static_cast<char32_t>(scalar));
        continue;
      }
      const std::string_view from = "\"\\/nrt";
      const std::string_view to = "\"\\/\n\r\t";
      if (const auto which = from.find(e); which != std::string_view::npos) {
        out += to[which];
        at += 2;
        continue;
      }
    }
    out += shown[at++];
  }
  return out;
}

inline std::string percentDecoded(std::string_view shown, bool plus) {
  std::string out;
  for (std::size_t at = 0; at < shown.size();) {
    if (shown[at] == '%' && hexNumber(shown, at + 1, 2) >= 0) {
      out += static_cast<char>(hexNumber(shown, at + 1, 2));
      at += 3;
    } else if (plus && shown[at] == '+') {
      out += ' ';
      ++at;
    } else {
      out += shown[at++];
    }
  }
  return out;
}

// Markup's references read: those of markup, the `names` a target writes, and numbers.
inline std::string markupDecoded(std::string_view shown,
                                 std::span<const std::pair<char32_t, std::string_view>> names) {
  std::string out;
  for (std::size_t at = 0; at < shown.size();) {
    if (shown[at] == '&') {
      const auto semicolon = shown.find(';', at);
      const std::string_view name =
          semicolon == std::string_view::npos ? std::string_view() : shown.substr(at + 1, semicolon - at - 1);
      constexpr std::array<std::pair<std::string_view, char32_t>, 5> kMarkup = {
          {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};
      long scalar = -1;
      for (const auto& [known, character] : kMarkup) {
        scalar = name == known ? character : scalar;
      }
      for (const auto& [character, known] : names) {
        scalar = name == known ? character : scalar;
      }
      if (name.size() > 2 && name.size() < 10 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X')) {
        scalar = hexNumber(name, 2, name.size() - 2);
      } else if (name.size() > 1 && name.size() < 10 && name[0] == '#') {
        scalar = std::strtol(std::string(name.substr(1)).c_str(), nullptr, 10);
      }
      if (scalar > 0 && scalar <= 0x10FFFF) {
        out += Unicode::encode(static_cast<char32_t>(scalar));
        at = semicolon + 1;
        continue;
      }
    }
    out += shown[at++];
  }
  return out;
}

// Backslash escapes read as C, Python, YAML and a shell's `$'…'` read them: `\xNN` as a byte (for
// a bytes literal) or as the character of its number, `\ooo` as a byte, `\uXXXX`, `\UXXXXXXXX`,
// `\n`, `\r`, `\t`, `\e`, and a backslash before any other character as that character.
inline std::string backslashDecoded(std::string_view shown, bool hexBytes) {
  std::string out;
  const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
  for (std::size_t at = 0; at < shown.size();) {
    if (shown[at] != '\\' || at + 1 >= shown.size()) {
      out += shown[at++];
      continue;
    }
    const char e = shown[at + 1];
    const std::size_t digits = e == 'x' ? 2 : e == 'u' ? 4 : e == 'U' ? 8 : 0;
    if (digits > 0 && hexNumber(shown, at + 2, digits) >= 0) {
      const long number = hexNumber(shown, at + 2, digits);
      out += e == 'x' && hexBytes ? std::string(1, static_cast<char>(number))
                                  : Unicode::encode(static_cast<char32_t>(number));
      at += 2 + digits;
    } else if (at + 3 < shown.size() && isOctal(e) && isOctal(shown[at + 2]) && isOctal(shown[at + 3])) {
      out += static_cast<char>((e - '0') * 64 + (shown[at + 2] - '0') * 8 + (shown[at + 3] - '0'));
      at += 4;
    } else if (e == 'n' || e == 'r' || e == 't' || e == 'e' || e == 'E') {
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : '\x1b';
      at += 2;
    } else if (digits == 0) {
      out += e;
      at += 2;
    } else {
      out += shown[at++];
    }
  }
  return out;
}

inline std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with(from)) {
      out += to;
      at += from.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

// What a terminal shows of a text: its control sequences (ESC "[" parameters and a final byte, or
// ESC, intermediate bytes and a final one) show nothing.
inline std::string withoutControlSequences(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\x1b') {
      std::size_t end = at + 1;
      if (end < text.size() && text[end] == '[') {
        ++end;
        while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) {
          ++end;
        }
        if (end < text.size() && text[end] >= 0x40 && text[end] <= 0x7E) {
          at = end + 1;
          continue;
        }
      } else {
        while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x2F) {
          ++end;
        }
        if (end > at + 1 && end < text.size() && text[end] >= 0x30 && text[end] <= 0x7E) {
          at = end + 1;
          continue;
        }
      }
    }
    out += text[at++];
  }
  return out;
}

} // namespace torvik::fuzz
