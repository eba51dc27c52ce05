/*
 * Takes the stat() values of files, one path at a time or a whole list into a table.
 */
#include "discovery/Signature.h"

#include <sys/stat.h>

namespace torvik {

std::optional<Signature> Signature::of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return Signature{static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
                   static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

SignatureTable takeSignatures(const std::vector<std::string>& paths) {
  SignatureTable table;
  for (const std::string& path : paths) {
    // A path that fails still gets its row, with no value. A path listed twice keeps its first
    // result, since emplace does not overwrite.
    table.emplace(path, Signature::of(path));
  }
  return table;
}

} // namespace torvik
