/*
 * Keeps the last good list of hidden tools in memory under one lock and parses the file again only
 * when its stamp differs from the one kept.
 */
#include "helper/HideFile.h"

#include "platform/FileIO.h"

#include <sys/stat.h>

namespace torvik {

HideFile::HideFile(std::string path, Report report)
    : m_path(std::move(path)), m_report(std::move(report)),
      m_list(std::make_shared<ToolFilterCore::HideList>()) {}

std::shared_ptr<const ToolFilterCore::HideList> HideFile::current() {
  std::lock_guard guard(m_lock);
  // Taken before the file is read: a stamp taken afterwards could mark the old text as current and
  // hide a rewrite made in between.
  const std::optional<FileStamp> stamp = FileStamp::of(m_path);
  if (m_loaded && stamp == m_stamp) {
    return m_list;
  }
  // readRegularFile refuses a FIFO or device, so a hostile path cannot stall relaying.
  std::optional<std::string> text;
  std::string problem;
  if (!stamp) {
    problem = "there is no hide file at " + m_path;
  } else if (auto read = FileIO::readRegularFile(m_path)) {
    text = std::move(read).value();
  } else {
    problem = "cannot read the hide file " + m_path + " (" + read.error().description() + ")";
  }
  auto names = HideFileText::parsedHidden(text ? std::optional<std::string_view>(*text) : std::nullopt);
  if (names) {
    m_list = std::make_shared<ToolFilterCore::HideList>(ToolFilterCore::HideList{std::move(*names)});
  } else if (m_report) {
    if (problem.empty()) {
      problem = m_path + " is not a hide file (a JSON object whose \"hide\" list names the tools to hide)";
    }
    m_report(problem +
             (m_list->names.empty() ? ": no tool is hidden" : ": the tools hidden before stay hidden"));
  }
  // Kept after a failure too, even when empty for a missing file, so the same bad version is
  // reported once and not at every call.
  m_stamp = stamp;
  m_loaded = true;
  return m_list;
}

} // namespace torvik
