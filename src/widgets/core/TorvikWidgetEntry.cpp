#include "widgets/core/TorvikWidgetEntry.h"

namespace torvik {

bool TorvikWidgetEntry::isStale() const {
  if (!snapshot) {
    return false;
  }
  // As reals: a hostile `generated` may lie further away than the clock's count can span.
  const double age = secondsSince1970(date) - secondsSince1970(snapshot->generated);
  return age > snapshot->staleAfterSeconds();
}

} // namespace torvik
