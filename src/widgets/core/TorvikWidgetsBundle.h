#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace torvik {

/// The sizes a widget comes in.
enum class WidgetFamily { systemSmall, systemMedium };

/// Which of the three widgets.
enum class WidgetKind { status, problems, agents };

/// One widget of the bundle: how the desktop and the user know it.
struct TorvikWidget {
  WidgetKind id;
  std::string_view kind;        ///< the name placements are stored under
  std::string_view shortName;   ///< the name `--add` takes
  std::string_view displayName; ///< shown in the gallery
  std::string_view description;
  std::span<const WidgetFamily> families;

  bool supports(WidgetFamily family) const;
};

/// A widget's outer size in logical pixels.
struct WidgetSize {
  int width = 0;
  int height = 0;
};

/// The three widgets in their gallery order, and what the desktop fixes about them: the size of
/// each family and the margin between the widget's edge and its content.
namespace TorvikWidgetsBundle {

/// Status, problems, agents.
std::span<const TorvikWidget> widgets();
const TorvikWidget& widget(WidgetKind id);
const TorvikWidget* byKind(std::string_view kind);
const TorvikWidget* byShortName(std::string_view shortName);

/// "systemSmall" and "systemMedium", as placements store them.
std::string_view familyName(WidgetFamily family);
std::optional<WidgetFamily> familyNamed(std::string_view name);
/// "small" and "medium", as `--family` takes them.
std::optional<WidgetFamily> familyFromShortName(std::string_view name);

WidgetSize size(WidgetFamily family);
/// Between the widget's rounded edge and its content, on every side.
inline constexpr int kContentMargin = 16;
/// The radius of the widget's rounded backdrop.
inline constexpr int kCornerRadius = 22;

} // namespace TorvikWidgetsBundle
} // namespace torvik
