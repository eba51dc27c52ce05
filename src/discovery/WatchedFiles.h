#pragma once

#include "platform/FileEventSource.h"
#include "platform/FileStamp.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace torvik {

/// The kernel watches behind the config watcher: each watched file, and the nearest existing
/// folder above it, is watched; the files' stat stamps last seen tell a real change from a
/// stray event. Safe from any thread: the watcher's thread feeds it lists and events, and a
/// worker runs the comparisons.
class WatchedFiles {
public:
  explicit WatchedFiles(std::unique_ptr<FileEventSource> events);
  /// Removes every watch.
  ~WatchedFiles();
  WatchedFiles(const WatchedFiles&) = delete;
  WatchedFiles& operator=(const WatchedFiles&) = delete;

  /// A descriptor that polls readable while events are waiting; -1 when there is none.
  int descriptor() const { return m_events->descriptor(); }

  /// Replaces the watched paths (sorted, without duplicates). Paths that stay keep the stamp
  /// last seen, so a change that is still settling is reported; new paths start from now.
  void watch(std::vector<std::string> paths);
  /// Reads the waiting events; true when one of them may concern a watched path (or events were
  /// lost). Watches whose item went away are dropped: the next comparison places them again.
  bool takeEvents();
  /// Places the watches again for what is there now and compares the stamps with the ones
  /// seen before; true when a path's file was created, deleted, replaced, resized or touched.
  bool compare();

private:
  using Kind = FileEventSource::Kind;
  using TargetKey = std::pair<Kind, std::string>;
  struct Target {
    int watch = -1;
    uint64_t device = 0;
    uint64_t inode = 0;
    std::set<std::string> names; ///< folders: the entries that lead to a watched path
  };

  FileStamps armStably();
  void arm(const FileStamps& stamps);
  void release(const TargetKey& key);

  const std::unique_ptr<FileEventSource> m_events;
  std::mutex m_mutex; // guards everything below
  std::vector<std::string> m_paths;
  FileStamps m_stamps;
  std::map<TargetKey, Target> m_targets;
  std::map<int, std::set<TargetKey>> m_watchUsers;
};

} // namespace torvik
