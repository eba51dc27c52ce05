#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvik::Numbers {

// Locale-independent number texts: the process locale may be changed by the UI toolkit, and a
// decimal point must never turn into a comma.

/// Plain decimal without grouping.
std::string text(int64_t value);
std::string text(uint64_t value);
inline std::string text(int value) {
  return text(static_cast<int64_t>(value));
}
inline std::string text(unsigned value) {
  return text(static_cast<uint64_t>(value));
}
inline std::string text(long long value) {
  return text(static_cast<int64_t>(value));
}
inline std::string text(unsigned long long value) {
  return text(static_cast<uint64_t>(value));
}

/// Decimal with a comma between groups of three digits, as English writes counts: "12,345",
/// "-1,000", "999".
std::string grouped(int64_t value);

/// As the C format "%.<decimals>f" writes it in the C locale.
std::string fixed(double value, int decimals);

/// The shortest text that reads back as the same double.
std::string shortest(double value);

/// Parses the whole text as strtod does in the C locale; nothing when anything is left over.
std::optional<double> parseDouble(std::string_view text);

/// Parses the whole text as a base-10 signed integer; nothing on junk or overflow.
std::optional<int64_t> parseInt(std::string_view text);

/// The value in lower-case hexadecimal without leading zeros ("0" for zero).
std::string lowerHex(uint64_t value);

/// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hexDigitValue(char c) {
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

} // namespace torvik::Numbers
