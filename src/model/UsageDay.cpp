/*
 * Turns a moment into a day number: ICU gives its calendar date in the zone, and plain arithmetic
 * counts the days to that date.
 */
#include "model/UsageDay.h"

#include <unicode/gregocal.h>

namespace torvik::UsageDay {

int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  // C++ integer division truncates toward zero, as the arithmetic expects.
  const int64_t y = month <= 2 ? year - 1 : year;
  // Taking 399 off a negative year makes the truncating division round down: -1 gives -400 / 400 =
  // -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Years start in March here, so the leap day comes last: March 1 gives 0, February 29 gives 337
  // + 28 = 365.
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2000-03-01, era is 5 and doe 0: 730485 - 719468 = 11017.
  return era * 146097 + doe - 719468;
}

int64_t dayIndex(Date date, const icu::TimeZone& zone) {
  int64_t year = 1970;
  int64_t month = 1;
  int64_t day = 1;
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(zone, status);
  if (U_SUCCESS(status)) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch());
    calendar.setTime(static_cast<UDate>(millis.count()), status);
    // Each part that cannot be had keeps its 1970-01-01 default.
    UErrorCode partStatus = status;
    const int32_t y = calendar.get(UCAL_YEAR, partStatus);
    if (U_SUCCESS(partStatus)) {
      year = y;
    }
    partStatus = status;
    const int32_t m = calendar.get(UCAL_MONTH, partStatus);
    if (U_SUCCESS(partStatus)) {
      // ICU numbers months from 0, daysFromCivil from 1.
      month = m - UCAL_JANUARY + 1;
    }
    partStatus = status;
    const int32_t d = calendar.get(UCAL_DATE, partStatus);
    if (U_SUCCESS(partStatus)) {
      day = d;
    }
  }
  return daysFromCivil(year, month, day);
}

} // namespace torvik::UsageDay
