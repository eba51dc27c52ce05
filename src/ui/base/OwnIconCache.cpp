/*
 * Looks up decoded icons by path and decodes a file when no entry matches its current modification
 * time. A lookup takes the time first, searches the map under the mutex, reads and decodes
 * unlocked, then locks again to store. Two threads that miss on one path may therefore both decode
 * it, and the later store stays.
 */
#include "ui/base/OwnIconCache.h"

#include "platform/FileIO.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace torvik {

std::optional<std::int64_t> OwnIconCache::stamp(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

std::optional<IconSource> OwnIconCache::source(const QString& path) {
  // Taken before the file is read: a write during the decode leaves the older time in the entry,
  // so the next lookup decodes again.
  const auto current = stamp(path);
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(path);
    // Two empty stamps are equal too, so a missing file already looked up is answered from its
    // entry.
    if (found != m_entries.end() && found->second.stamp == current) {
      return found->second.source;
    }
  }
  // Decode outside the lock: another thread may draw other icons meanwhile.
  auto loaded = current ? load(path) : std::nullopt;
  std::lock_guard lock(m_mutex);
  if (m_entries.size() > kMaxEntries) {
    m_entries.clear();
  }
  m_entries[path] = Entry{current, loaded};
  return loaded;
}

std::optional<IconSource> OwnIconCache::load(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension != QStringLiteral("svg") && extension != QStringLiteral("png") &&
      extension != QStringLiteral("pdf")) {
    return std::nullopt;
  }
  const auto content = FileIO::readRegularFile(QFile::encodeName(path).toStdString(),
                                               {.maxBytes = static_cast<std::size_t>(kMaxBytes)});
  if (!content) {
    return std::nullopt;
  }
  const QByteArray bytes(content->data(), static_cast<qsizetype>(content->size()));
  if (extension == QStringLiteral("svg")) {
    return IconRenderer::svg(bytes);
  }
  if (extension == QStringLiteral("png")) {
    return IconRenderer::png(bytes);
  }
  return IconRenderer::pdf(bytes, kPdfSide);
}

} // namespace torvik
