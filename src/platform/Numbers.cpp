/*
 * Turns numbers into text and back without regard to the process locale. Most of the work goes
 * through to_chars and from_chars, which ignore locales; parseDouble passes its own C locale to
 * strtod_l instead.
 */
#include "platform/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace torvik::Numbers {

namespace {

locale_t cLocale() {
  // Made on the first call and kept for the life of the process.
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

} // namespace

std::string text(int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string text(uint64_t value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string grouped(int64_t value) {
  const std::string plain = text(value);
  const std::size_t start = plain.front() == '-' ? 1 : 0;
  std::string out = plain.substr(0, start);
  const std::size_t digits = plain.size() - start;
  for (std::size_t i = 0; i < digits; ++i) {
    // A comma goes where the digits still to come fill whole groups: in 12345, i = 2 leaves three
    // digits, giving 12,345. Testing i > 0 keeps 123 from becoming ,123.
    if (i > 0 && (digits - i) % 3 == 0) {
      out += ',';
    }
    out += plain[start + i];
  }
  return out;
}

std::string fixed(double value, int decimals) {
  char buffer[512];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) {
    return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  }
  return std::string(buffer, result.ptr);
}

std::string shortest(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec != std::errc()) {
    return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  }
  return std::string(buffer, result.ptr);
}

std::optional<double> parseDouble(std::string_view text) {
  if (text.empty() || text.size() > 256) {
    return std::nullopt;
  }
  // strtod_l needs a terminating zero, which a string_view does not promise.
  std::string copy(text);
  char* end = nullptr;
  double value = strtod_l(copy.c_str(), &end, cLocale());
  if (end != copy.c_str() + copy.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<int64_t> parseInt(std::string_view text) {
  int64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  // from_chars takes a minus sign but no plus, so the plus is skipped here. Without the second
  // test, +-5 would then pass as -5.
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && *begin == '-') {
      return std::nullopt;
    }
  }
  auto result = std::from_chars(begin, end, value);
  if (result.ec != std::errc() || result.ptr != end || begin == end) {
    return std::nullopt;
  }
  return value;
}

std::string lowerHex(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // The lowest digit comes first and later ones go in front: 0x2f gives f, then 2f. The body runs
  // once even for zero, which gives 0.
  do {
    hex.insert(hex.begin(), kDigits[value & 0xf]);
    value >>= 4;
  } while (value != 0);
  return hex;
}

} // namespace torvik::Numbers
