/*
 * Formats times and compares calendar days through ICU, in the time zone the caller passes. Both
 * functions first turn their dates into ICU's count of milliseconds.
 */
#include "platform/LocalTime.h"

#include <chrono>
#include <tuple>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace torvik::LocalTime {

namespace {

UDate millis(Date date) {
  return static_cast<UDate>(
      std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

} // namespace

std::string format(Date date, std::string_view pattern, const icu::TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString icuPattern =
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
  icu::SimpleDateFormat formatter(icuPattern, icu::Locale("en_US_POSIX"), status);
  // A pattern that ICU cannot build a formatter from still gives a readable time, in the ISO form.
  if (U_FAILURE(status)) {
    return IsoDate::format(date);
  }
  formatter.setTimeZone(zone);
  icu::UnicodeString text;
  formatter.format(millis(date), text);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

bool sameDay(Date a, Date b, const icu::TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(zone, status);
  const auto dayOf = [&](Date date) {
    // One calendar serves both dates in turn, so each result is copied out before the next
    // setTime. A failed status makes the later ICU calls do nothing, so one check at the end
    // covers them.
    calendar.setTime(millis(date), status);
    // The year belongs to the comparison: day 40 of two different years must not match.
    return std::tuple(calendar.get(UCAL_EXTENDED_YEAR, status), calendar.get(UCAL_DAY_OF_YEAR, status));
  };
  const auto first = dayOf(a);
  const auto second = dayOf(b);
  return U_SUCCESS(status) && first == second;
}

} // namespace torvik::LocalTime
