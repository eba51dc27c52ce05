#include "platform/FileStamp.h"

namespace torvik {

std::optional<FileStamp> FileStamp::of(const std::string& path) {
  struct stat info {};
  // stat(), not lstat(): the stamp describes the file that a read through a link reaches.
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return of(info);
}

FileStamp FileStamp::of(const struct stat& info) {
  return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                   static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                   static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

FileStamps takeStamps(const std::vector<std::string>& paths) {
  FileStamps stamps;
  for (const std::string& path : paths) {
    stamps.emplace(path, FileStamp::of(path));
  }
  return stamps;
}

} // namespace torvik
