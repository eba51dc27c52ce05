/*
 * Carries every accepted change from the list in memory to the placements file and then to the
 * autostart entry, which is installed while the list holds a widget and removed once it is empty.
 * A change the list turns down never reaches the disk.
 */
#include "widgets/core/WidgetPlacements.h"

#include "platform/AutostartEntry.h"

#include <cerrno>

namespace torvik {

// The list is loaded through m_file, so m_file has to stay declared before m_placed.
WidgetPlacements::WidgetPlacements(const Paths& paths, std::filesystem::path executable)
    : m_file(file(paths)), m_autostart(autostartFile(paths)), m_executable(std::move(executable)),
      m_placed(PlacedWidgets::load(*m_file)) {
  // The entry is put right at every start, whatever left it wrong: a placements file removed or
  // edited by hand, an entry restored from a backup, the executable moved.
  followPlacements();
}

WidgetPlacements::WidgetPlacements() = default;

std::filesystem::path WidgetPlacements::file(const Paths& paths) {
  return paths.preferencesDir() / "widgets.json";
}

std::filesystem::path WidgetPlacements::autostartFile(const Paths& paths) {
  return paths.autostartDir() / "torvik-widgets.desktop";
}

std::optional<std::string> WidgetPlacements::autostartText(const std::filesystem::path& executable) {
  return AutostartEntry::text(
      {"torvik widgets", "Shows torvik's desktop widgets", executable, /*arguments=*/{}});
}

bool WidgetPlacements::add(const PlacedWidget& widget) {
  if (!m_placed.add(widget)) {
    return false;
  }
  // The result stays true even when the save fails; only lastError() tells.
  persist();
  return true;
}

void WidgetPlacements::remove(std::string_view id) {
  if (m_placed.remove(id)) {
    persist();
  }
}

void WidgetPlacements::move(std::string_view id, int x, int y) {
  if (m_placed.move(id, x, y)) {
    persist();
  }
}

void WidgetPlacements::persist() {
  // A store in memory has no file, and returning here also keeps followPlacements() from
  // dereferencing its empty m_autostart.
  if (!m_file) {
    return;
  }
  m_lastError = m_placed.save(*m_file);
  // After a failed save the entry is left alone, which also keeps the save's error from being
  // overwritten.
  if (!m_lastError) {
    followPlacements();
  }
}

void WidgetPlacements::followPlacements() {
  if (m_placed.widgets().empty()) {
    m_lastError = AutostartEntry::remove(*m_autostart);
    return;
  }
  const auto text = autostartText(m_executable);
  m_lastError = text ? AutostartEntry::install(*m_autostart, *text)
                     : std::optional(FileIO::WriteError{EINVAL, "create", m_autostart->string()});
}

} // namespace torvik
