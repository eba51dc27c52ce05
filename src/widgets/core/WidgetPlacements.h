#pragma once

#include "platform/FileIO.h"
#include "platform/Paths.h"
#include "widgets/core/PlacedWidgets.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torvik {

/// The placed widgets and what follows from them on disk: every change is saved at once, and the
/// desktop starts torvik-widgets at login exactly while some widget is placed. A throw-away store
/// (demo mode) keeps its widgets in memory only and touches no file.
class WidgetPlacements {
public:
  /// The store of the user under `paths`; `executable` is the torvik-widgets file the autostart
  /// entry starts. The entry is made to follow the placements at once: there while a widget is
  /// placed, starting this executable, and gone while none is.
  WidgetPlacements(const Paths& paths, std::filesystem::path executable);
  /// A store in memory only.
  WidgetPlacements();

  /// ~/.config/torvik/widgets.json.
  static std::filesystem::path file(const Paths& paths);
  /// ~/.config/autostart/torvik-widgets.desktop.
  static std::filesystem::path autostartFile(const Paths& paths);
  /// The autostart entry's text for the executable; none for a path an entry cannot hold.
  static std::optional<std::string> autostartText(const std::filesystem::path& executable);

  const std::vector<PlacedWidget>& widgets() const { return m_placed.widgets(); }

  /// Places a widget and saves; false with nothing changed when the widget has no such family.
  bool add(const PlacedWidget& widget);
  /// Removes a widget and saves.
  void remove(std::string_view id);
  /// Remembers a widget's new position and saves.
  void move(std::string_view id, int x, int y);

  /// The error of the last failed save or autostart change; none after a good one.
  const std::optional<FileIO::WriteError>& lastError() const { return m_lastError; }

private:
  void persist();
  /// Installs or removes the autostart entry as the placements ask.
  void followPlacements();

  std::optional<std::filesystem::path> m_file;
  std::optional<std::filesystem::path> m_autostart;
  std::filesystem::path m_executable;
  PlacedWidgets m_placed;
  std::optional<FileIO::WriteError> m_lastError;
};

} // namespace torvik
