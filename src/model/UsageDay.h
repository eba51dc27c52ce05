#pragma once

#include "platform/Date.h"

#include <cstdint>
#include <unicode/timezone.h>

namespace torvik::UsageDay {

/// Days from 1970-01-01 to the Gregorian date year-month-day (civil-from-days arithmetic):
/// 1970-01-01 is 0, 2000-03-01 is 11017.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day);

/// The day numbering of usage counts: the day index of the calendar date that `date` has in
/// `zone` (Gregorian calendar). A date the calendar cannot place counts as 1970-01-01.
int64_t dayIndex(Date date, const icu::TimeZone& zone);

} // namespace torvik::UsageDay
