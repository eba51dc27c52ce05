#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace torvik {

/// What identifies one version of a file's contents: which file it is, its size and when it was
/// last written. Taken through symbolic links: stamp the file that is read, not the link, so a
/// config kept as a link into a dotfiles folder still notices edits of its target and a link
/// pointed elsewhere.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;

  bool operator==(const FileStamp&) const = default;

  /// The stamp of the file that a read of the path reaches; nothing when stat() fails (a missing
  /// file, a dangling link, an empty path).
  static std::optional<FileStamp> of(const std::string& path);
  /// The stamp of attributes already read.
  static FileStamp of(const struct stat& info);
};

/// One stamp per path; no value for a path that could not be stat-ed.
using FileStamps = std::map<std::string, std::optional<FileStamp>>;

/// The stamps of every path, taken now.
FileStamps takeStamps(const std::vector<std::string>& paths);

} // namespace torvik
