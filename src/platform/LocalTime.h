#pragma once

#include "platform/Date.h"

#include <string>
#include <string_view>
#include <unicode/timezone.h>

/// Times written for the user in English whatever the process locale, in a time zone passed in
/// (the desktop's own in the application, a fixed one in tests).
namespace torvik::LocalTime {

/// The time in `zone` with an ICU date pattern ("yyyy-MM-dd HH:mm"), in the en_US_POSIX locale.
std::string format(Date date, std::string_view pattern, const icu::TimeZone& zone);

/// Whether the two times fall on the same calendar day in `zone`.
bool sameDay(Date a, Date b, const icu::TimeZone& zone);

} // namespace torvik::LocalTime
