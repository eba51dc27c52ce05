/*
 * Shortens numbers for display, picking the unit by size and rounding to one decimal.
 */
#include "usage/UsageText.h"

#include "platform/Numbers.h"

#include <cmath>

namespace torvik::UsageText {

std::string scaled(double value, double scale, std::string_view suffix) {
  const double x = std::round(value / scale * 10) / 10;
  // The bound keeps the cast within int64_t, where overflow would be undefined.
  std::string text = x == std::floor(x) && std::fabs(x) < 9.0e18 ? Numbers::text(static_cast<int64_t>(x))
                                                                 : Numbers::fixed(x, 1);
  text.append(suffix);
  return text;
}

std::string compact(int64_t count) {
  if (count < 1000) {
    return Numbers::text(count);
  }
  // The unit is chosen before rounding, so 999,999 becomes "1000k", not "1M".
  if (count < 1'000'000) {
    return scaled(static_cast<double>(count), 1000, "k");
  }
  return scaled(static_cast<double>(count), 1'000'000, "M");
}

} // namespace torvik::UsageText
