#include "helper/StatusFileLoad.h"

#include "platform/FileIO.h"

#include <string>
#include <sys/stat.h>

namespace torvik {

StatusLoad loadStatusFile(const std::filesystem::path& path) {
  const std::string name = path.string();
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) {
    return StatusLoadFailure::missing(name);
  }
  // Read afresh, never blocking: a FIFO put in the file's place must not stall the tool call.
  FileIO::ReadOptions options;
  options.maxBytes = kMaxStatusFileBytes;
  auto text = FileIO::readRegularFile(name, options);
  if (!text) {
    return StatusLoadFailure::unreadable(name, text.error().description());
  }
  auto decoded = TorvikStatus::decode(*text);
  if (!decoded) {
    return StatusLoadFailure::unreadable(name, decoded.error());
  }
  return std::move(decoded).value();
}

} // namespace torvik
