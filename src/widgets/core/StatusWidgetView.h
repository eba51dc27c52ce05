#pragma once

#include "widgets/core/TorvikWidgetEntry.h"
#include "widgets/core/WidgetRings.h"

#include <string>
#include <unicode/timezone.h>

namespace torvik {

/// What the status widget draws for one entry: the overall ring, a short headline and one line
/// at the bottom (servers in use, or since when it was not updated).
struct StatusWidgetContent {
  bool empty = true;  ///< no snapshot: the empty state
  bool stale = false; ///< drawn faded
  RingLook ring;
  std::string headline;
  std::string lastLine;
  bool lastLineIsCheckedAt = false; ///< the stale line, set a little smaller

  bool operator==(const StatusWidgetContent&) const = default;
};

namespace StatusWidgetView {

StatusWidgetContent content(const TorvikWidgetEntry& entry, Date now, const icu::TimeZone& zone);

} // namespace StatusWidgetView
} // namespace torvik
