#include "model/RelativeAge.h"

#include "platform/Numbers.h"

#include <cmath>

namespace torvik::RelativeAge {

std::string text(Date since, Date now) {
  // Subtract as reals: two dates the clock holds can lie further apart than its count can span.
  const double seconds = secondsSince1970(now) - secondsSince1970(since);
  if (!(seconds >= 60)) {
    return "just now";
  }
  const auto minutes = static_cast<int64_t>(std::floor(seconds / 60));
  if (minutes <= 59) {
    return Numbers::text(minutes) + " min ago";
  }
  if (minutes <= 1439) {
    return Numbers::text(minutes / 60) + " h ago";
  }
  if (minutes < 2880) {
    return "1 day ago";
  }
  return Numbers::text(minutes / 1440) + " days ago";
}

} // namespace torvik::RelativeAge
