#pragma once

#include "ui/base/IconRenderer.h"

#include <QString>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace torvik {

/// The decoded icon files that the user dropped into the user icon folder, per path.
///
/// A file is decoded again only when its modification time changes. Only regular files of at
/// most 2 MiB are read (never a FIFO or device), and only as the kind their extension names:
/// SVG and PNG through Qt, the first page of a PDF through QtPdf; anything else gives nothing.
/// Failures are remembered like successes. Safe to use from the image provider's threads.
class OwnIconCache {
public:
  static constexpr std::int64_t kMaxBytes = 2 * 1024 * 1024;
  static constexpr std::size_t kMaxEntries = 200;
  /// Side of the raster a PDF page is drawn into once; icons are drawn much smaller.
  static constexpr int kPdfSide = 256;

  /// The file's decoded icon; nothing when it cannot be used.
  std::optional<IconSource> source(const QString& path);

  /// The file's modification time in nanoseconds; nothing when it cannot be read.
  static std::optional<std::int64_t> stamp(const QString& path);

private:
  struct Entry {
    std::optional<std::int64_t> stamp;
    std::optional<IconSource> source;
  };

  static std::optional<IconSource> load(const QString& path);

  std::mutex m_mutex;
  std::unordered_map<QString, Entry> m_entries;
};

} // namespace torvik
