#pragma once

#include "helper/ToolFilterCore.h"
#include "platform/FileStamp.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace torvik {

/// The proxy's cache of its hide file: the names in force, re-read whenever the file changes.
/// Both relaying threads ask it for every line.
class HideFile final {
public:
  /// Told one line (without the program's name) each time a version of the file does not count.
  using Report = std::function<void(const std::string& line)>;

  explicit HideFile(std::string path, Report report = {});

  /// The hidden names in force, re-reading the file when it changed since the last look. A file
  /// that is missing, unreadable or malformed leaves the last good list in force (empty at start)
  /// and is reported once, with what stays hidden, so that a wrong path does not go unnoticed.
  std::shared_ptr<const ToolFilterCore::HideList> current();

  const std::string& path() const { return m_path; }

private:
  const std::string m_path;
  const Report m_report;
  std::mutex m_lock;
  /// The version read last. The modification time alone can miss a rewrite in the same clock
  /// tick; a replaced file (the application renames a new one over it) has a new inode, and most
  /// edits change the size.
  std::optional<FileStamp> m_stamp;
  bool m_loaded = false;
  std::shared_ptr<const ToolFilterCore::HideList> m_list;
};

} // namespace torvik
