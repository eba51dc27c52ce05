#pragma once

#include "platform/Date.h"
#include "status/TorvikWidgetSnapshot.h"

#include <optional>

namespace torvik {

/// What the widgets draw at one moment: the snapshot as read then, or none when there was no
/// readable one.
struct TorvikWidgetEntry {
  Date date;
  std::optional<TorvikWidgetSnapshot> snapshot;

  /// True when there is a snapshot and `date` lies more than its stale limit after the moment it
  /// was generated: the widgets then fade and say since when they were not updated.
  bool isStale() const;

  bool operator==(const TorvikWidgetEntry&) const = default;
};

} // namespace torvik
