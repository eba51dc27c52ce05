#include "helper/HideFile.h"

#include "platform/FileIO.h"

#include <sys/stat.h>

namespace torvik {

HideFile::HideFile(std::string path)
    : m_path(std::move(path)), m_list(std::make_shared<ToolFilterCore::HideList>()) {}

std::shared_ptr<const ToolFilterCore::HideList> HideFile::current() {
  std::lock_guard guard(m_lock);
  const std::optional<FileStamp> stamp = FileStamp::of(m_path);
  if (m_loaded && stamp == m_stamp) {
    return m_list;
  }
  // readRegularFile refuses a FIFO or device, so a hostile path cannot stall relaying.
  std::optional<std::string> text;
  if (stamp) {
    if (auto read = FileIO::readRegularFile(m_path)) {
      text = std::move(read).value();
    }
  }
  auto names = HideFileText::parsedHidden(text ? std::optional<std::string_view>(*text) : std::nullopt);
  if (names) {
    m_list = std::make_shared<ToolFilterCore::HideList>(ToolFilterCore::HideList{std::move(*names)});
  }
  m_stamp = stamp;
  m_loaded = true;
  return m_list;
}

} // namespace torvik
