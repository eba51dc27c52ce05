#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace torvik {

/// One change notice of the kernel about a watched file or folder.
struct FileEvent {
  int watch = -1;        ///< the watch it belongs to; -1 for an overflow
  std::string name;      ///< for a folder watch: the entry that changed; empty otherwise
  bool gone = false;     ///< the watched item was deleted, moved away or unmounted
  bool overflow = false; ///< events were lost; anything may have changed
};

/// Kernel notices of changes to files and folders, read by one thread. What a watch reports:
/// for a file, writes, attribute changes, and the file itself being deleted or moved; for a
/// folder, entries created, deleted or moved in or out, and the folder itself being deleted or
/// moved. A path that names a link is watched through the link.
class FileEventSource {
public:
  enum class Kind { file, folder };

  virtual ~FileEventSource() = default;

  /// Starts watching; the watch id, or -1 when the path cannot be watched. Paths that name the
  /// same file share one id.
  virtual int add(const std::filesystem::path& path, Kind kind) = 0;
  /// Stops a watch; unknown ids are ignored.
  virtual void remove(int watch) = 0;
  /// A descriptor that polls readable while events are waiting; -1 when the source is unusable.
  virtual int descriptor() const = 0;
  /// Reads the waiting events without blocking.
  virtual std::vector<FileEvent> read() = 0;
};

} // namespace torvik
