#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// A point in wall-clock time.
using Date = std::chrono::system_clock::time_point;

namespace IsoDate {

/// ISO-8601 text in UTC with whole seconds: "2026-12-14T08:30:00Z" (the fraction is dropped).
std::string format(Date date);

/// Reads ISO-8601 internet date-time text with a "Z" or "±hh:mm" zone. Fractional seconds are
/// accepted only when allowed. Gives nothing for any other text.
std::optional<Date> parse(std::string_view text, bool allowFraction = false);

} // namespace IsoDate

/// Seconds since 1970-01-01 UTC as a double, and back.
double secondsSince1970(Date date);
/// The time the seconds were written as: the shortest decimal that reads back as the same double,
/// to the nanosecond, so a time never lands in the millisecond before its own. Not a number gives
/// 1970; the seconds are held to about ±285 years.
Date dateFromSecondsSince1970(double seconds);

} // namespace torvik
