#include "platform/Date.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace torvik {

namespace {

bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) {
    return false;
  }
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  return true;
}

// Whole seconds a Date can hold either side of 1970, with a margin for a fraction.
constexpr int64_t kRepresentableSeconds = 9'000'000'000;

} // namespace

namespace IsoDate {

std::string format(Date date) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(date);
  const auto days = floor<std::chrono::days>(seconds);
  const year_month_day ymd{days};
  const hh_mm_ss<std::chrono::seconds> time{seconds - days};
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buffer;
}

std::optional<Date> parse(std::string_view text, bool allowFraction) {
  using namespace std::chrono;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!digits(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, mo) ||
      text[7] != '-' || !digits(text, 8, 2, d) || text[10] != 'T' || !digits(text, 11, 2, h) ||
      text[13] != ':' || !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s)) {
    return std::nullopt;
  }
  std::size_t at = 19;
  double fraction = 0;
  if (text[at] == '.') {
    if (!allowFraction) {
      return std::nullopt;
    }
    double scale = 0.1;
    ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fraction += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == start) {
      return std::nullopt;
    }
  }
  int offsetMinutes = 0;
  if (at < text.size() && text[at] == 'Z' && at + 1 == text.size()) {
    offsetMinutes = 0;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-') && at + 6 == text.size()) {
    int oh = 0, om = 0;
    if (!digits(text, at + 1, 2, oh) || text[at + 3] != ':' || !digits(text, at + 4, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    offsetMinutes = (oh * 60 + om) * (text[at] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok() || h > 23 || mi > 59 || s > 60) {
    return std::nullopt;
  }
  const sys_seconds base = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} - minutes{offsetMinutes};
  // The clock counts nanoseconds in 64 bits (years 1678 to 2261): a date outside that range
  // cannot be held and reads as no date.
  if (std::abs(base.time_since_epoch().count()) > kRepresentableSeconds) {
    return std::nullopt;
  }
  return time_point_cast<system_clock::duration>(base) +
         duration_cast<system_clock::duration>(duration<double>(fraction));
}

} // namespace IsoDate

double secondsSince1970(Date date) {
  return std::chrono::duration<double>(date.time_since_epoch()).count();
}

Date dateFromSecondsSince1970(double seconds) {
  if (!std::isfinite(seconds)) {
    return Date{};
  }
  // The clock counts nanoseconds in 64 bits: keep within about ±285 years of 1970.
  constexpr auto kLimit = static_cast<double>(kRepresentableSeconds);
  seconds = seconds > kLimit ? kLimit : (seconds < -kLimit ? -kLimit : seconds);
  // A writer that stored 1748768400.001 stored the double nearest to it, which may lie a few
  // hundred nanoseconds below; seconds × 10⁹ cut to whole nanoseconds would then fall into the
  // millisecond before. The shortest decimal that reads back as the same double is the time that
  // was written: its digits are taken as they stand, down to the nanosecond.
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
  if (written.ec != std::errc()) {
    return Date{}; // too many digits: closer to 1970 than a nanosecond
  }
  std::string_view digits(text, static_cast<std::size_t>(written.ptr - text));
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) {
    digits.remove_prefix(1);
  }
  const std::size_t point = std::min(digits.find('.'), digits.size());
  int64_t whole = 0;
  for (const char c : digits.substr(0, point)) {
    whole = whole * 10 + (c - '0');
  }
  const std::string_view fraction = digits.substr(std::min(point + 1, digits.size()));
  int64_t nanoseconds = 0;
  for (std::size_t i = 0; i < 9; ++i) {
    nanoseconds = nanoseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  const std::chrono::nanoseconds total((whole * 1'000'000'000 + nanoseconds) * (negative ? -1 : 1));
  return Date{std::chrono::duration_cast<Date::duration>(total)};
}

} // namespace torvik
