#include "helper/HideFile.h"

#include "platform/FileIO.h"

#include <sys/stat.h>

namespace torvik {

bool HideFile::Stamp::operator==(const Stamp& other) const {
  return modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         device == other.device && inode == other.inode && size == other.size;
}

HideFile::HideFile(std::string path)
    : m_path(std::move(path)), m_list(std::make_shared<ToolFilterCore::HideList>()) {}

std::shared_ptr<const ToolFilterCore::HideList> HideFile::current() {
  std::lock_guard guard(m_lock);
  std::optional<Stamp> stamp;
  struct stat info {};
  if (::stat(m_path.c_str(), &info) == 0) {
    stamp = Stamp{info.st_mtim, info.st_dev, info.st_ino, info.st_size};
  }
  if (m_loaded && stamp == m_stamp) {
    return m_list;
  }
  // readRegularFile refuses a FIFO or device, so a hostile path cannot stall relaying.
  const auto text = stamp ? FileIO::readRegularFile(m_path) : std::nullopt;
  auto names = ToolFilterCore::parsedHidden(text ? std::optional<std::string_view>(*text) : std::nullopt);
  if (names) {
    m_list = std::make_shared<ToolFilterCore::HideList>(ToolFilterCore::HideList{std::move(*names)});
  }
  m_stamp = stamp;
  m_loaded = true;
  return m_list;
}

} // namespace torvik
