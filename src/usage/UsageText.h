#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvik::UsageText {

/// The short form of a call count: 999, 1k, 1.5k, 1000k, 1M, 2.3M.
std::string compact(int64_t count);

/// value ÷ scale rounded to one decimal (halves away from zero), without the decimal when it is
/// whole, followed by the suffix: 1500 by 1000 with "k" gives "1.5k".
std::string scaled(double value, double scale, std::string_view suffix);

} // namespace torvik::UsageText
