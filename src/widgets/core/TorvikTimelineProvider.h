#pragma once

#include "platform/Date.h"
#include "status/TorvikWidgetSnapshot.h"
#include "widgets/core/PlaceholderSample.h"
#include "widgets/core/TorvikWidgetEntry.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace torvik {

/// The entries to draw from now on and when to ask for the next timeline.
struct TorvikTimeline {
  std::vector<TorvikWidgetEntry> entries; ///< one, or two when the snapshot will go stale later
  Date reloadAfter;
};

/// Reads the snapshot the application wrote and turns it into timelines. Keeps nothing between
/// calls.
namespace TorvikTimelineProvider {

/// A snapshot holds four problems and five agents: a file larger than this is not ours.
inline constexpr std::size_t kMaxSnapshotBytes = 1024 * 1024;
/// How long a timeline lasts before the next one is asked for.
inline constexpr std::chrono::seconds kReloadAfter{900};

/// The snapshot in `widget-status.json` of the shared folder, strictly decoded; none when there
/// is no folder, or the file is missing, no regular file (a FIFO is never waited on), too large,
/// unreadable or not the snapshot.
std::optional<TorvikWidgetSnapshot> readSnapshot(const std::optional<std::filesystem::path>& container);

/// The gallery's and placeholders' entry: the sample, dated now.
TorvikWidgetEntry placeholder(Date now, PlaceholderSample& sample);

/// One entry dated now: the sample for a preview, else what the file holds.
TorvikWidgetEntry snapshotEntry(bool isPreview,
                                Date now,
                                PlaceholderSample& sample,
                                const std::optional<std::filesystem::path>& container);

/// The moment the widgets call the snapshot out of date: one second past its stale limit, so
/// that an entry of that date is stale.
Date staleMoment(const TorvikWidgetSnapshot& snapshot);

/// The timeline for a snapshot read at `now`: an entry for now, an entry for the stale moment
/// while that is still ahead, and a reload fifteen minutes from now.
TorvikTimeline timeline(const std::optional<TorvikWidgetSnapshot>& snapshot, Date now);

} // namespace TorvikTimelineProvider
} // namespace torvik
