#pragma once

#include "platform/FileIO.h"
#include "widgets/core/TorvikWidgetsBundle.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// One widget the user put on the desktop.
struct PlacedWidget {
  std::string id; ///< stays with the widget while it is moved
  WidgetKind kind = WidgetKind::status;
  WidgetFamily family = WidgetFamily::systemSmall;
  std::optional<int> x; ///< none until the desktop has placed it (and always on Wayland)
  std::optional<int> y;

  bool operator==(const PlacedWidget&) const = default;
};

/// The widgets placed on the desktop, kept in ~/.config/torvik/widgets.json: the only state of
/// torvik-widgets. Entries it does not understand (another kind, a family the widget lacks, a
/// later version's fields) are ignored but written back as they were, so nothing of the user's
/// is lost.
class PlacedWidgets {
public:
  /// Reads the file; a missing, unreadable or broken file gives no widgets.
  static PlacedWidgets load(const std::filesystem::path& file);
  /// Reads the file's text.
  static PlacedWidgets decode(std::string_view text);

  const std::vector<PlacedWidget>& widgets() const { return m_widgets; }
  /// Adds a widget at the end; false when the widget has no such family or the id is taken.
  bool add(PlacedWidget widget);
  /// Removes the widget; false when there is none of that id.
  bool remove(std::string_view id);
  /// Remembers where the widget now is; false when there is none of that id.
  bool move(std::string_view id, int x, int y);

  /// The file's text: pretty-printed with sorted keys.
  std::string encoded() const;
  /// Writes the file atomically (0600, its folder 0700).
  std::optional<FileIO::WriteError> save(const std::filesystem::path& file) const;

private:
  std::vector<PlacedWidget> m_widgets;
  std::vector<nlohmann::json> m_unknown; ///< entries kept as they were read
  nlohmann::json m_document = nlohmann::json::object();
};

} // namespace torvik
