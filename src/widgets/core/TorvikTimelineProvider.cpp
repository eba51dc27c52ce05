/*
 * Reads the snapshot from the shared folder and wraps it with dates into entries and timelines. A
 * read that fails at any step becomes an entry without a snapshot, not an error. timeline() reads
 * nothing itself and needs the snapshot handed in.
 */
#include "widgets/core/TorvikTimelineProvider.h"

#include "platform/FileIO.h"

namespace torvik::TorvikTimelineProvider {

inline constexpr const char* kSnapshotFile = "widget-status.json";

std::optional<TorvikWidgetSnapshot> readSnapshot(const std::optional<std::filesystem::path>& container) {
  if (!container) {
    return std::nullopt;
  }
  FileIO::ReadOptions options;
  options.maxBytes = kMaxSnapshotBytes;
  const auto text = FileIO::readRegularFile(*container / kSnapshotFile, options);
  if (!text) {
    return std::nullopt;
  }
  auto decoded = TorvikWidgetSnapshot::decode(*text);
  if (!decoded) {
    return std::nullopt;
  }
  return std::move(decoded).value();
}

TorvikWidgetEntry placeholder(Date now, PlaceholderSample& sample) {
  return {now, sample.get(now)};
}

TorvikWidgetEntry snapshotEntry(bool isPreview,
                                Date now,
                                PlaceholderSample& sample,
                                const std::optional<std::filesystem::path>& container) {
  if (isPreview) {
    return placeholder(now, sample);
  }
  return {now, readSnapshot(container)};
}

Date staleMoment(const TorvikWidgetSnapshot& snapshot) {
  // isStale() asks for an age above the limit, so an entry exactly at it would still be fresh:
  // generated at 1000 with a limit of 600 gives 1601.
  return dateFromSecondsSince1970(secondsSince1970(snapshot.generated) + snapshot.staleAfterSeconds() + 1);
}

TorvikTimeline timeline(const std::optional<TorvikWidgetSnapshot>& snapshot, Date now) {
  TorvikTimeline result;
  result.entries.push_back({now, snapshot});
  if (snapshot) {
    const Date stale = staleMoment(*snapshot);
    // The second entry repeats the snapshot at a later date, so the widget can fade without
    // another read. Once that moment has passed, the first entry is stale already.
    if (stale > now) {
      result.entries.push_back({stale, snapshot});
    }
  }
  result.reloadAfter = now + kReloadAfter;
  return result;
}

} // namespace torvik::TorvikTimelineProvider
