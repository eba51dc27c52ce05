/*
 * Picks the ring, headline and last line of the status widget from one entry; without a snapshot
 * the default, empty content is returned.
 */
#include "widgets/core/StatusWidgetView.h"

#include "widgets/core/WidgetTexts.h"

namespace torvik::StatusWidgetView {

StatusWidgetContent content(const TorvikWidgetEntry& entry, Date now, const icu::TimeZone& zone) {
  StatusWidgetContent content;
  if (!entry.snapshot) {
    return content;
  }
  const TorvikWidgetSnapshot& snapshot = *entry.snapshot;
  content.empty = false;
  content.stale = entry.isStale();
  content.ring = StatusRing::look(snapshot);
  content.headline = WidgetTexts::shortHeadline(snapshot);
  // Staleness decides both the line and its flag, so the two always agree.
  content.lastLineIsCheckedAt = content.stale;
  content.lastLine = content.stale ? WidgetTexts::checkedAt(snapshot.generated, true, now, zone)
                                   : WidgetTexts::inUseLine(snapshot);
  return content;
}

} // namespace torvik::StatusWidgetView
