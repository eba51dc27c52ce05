#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace torvik::PanelPlacement {

/// The panel's size in points.
inline constexpr QSize kPanelSize{380, 560};
/// Distance kept from the edges of the usable area of a screen.
inline constexpr int kMargin = 8;
/// Gap between the tray icon and the panel.
inline constexpr int kGap = 6;

/// One screen: its whole area and the part that panels and docks leave free, in global
/// logical coordinates (y grows downwards).
struct Screen {
  QRect geometry;
  QRect available;
};

/// Where the panel's top-left corner goes.
///
/// Under the tray icon when its rectangle is known: centred under it and 6 points below it (above
/// it when the tray sits in the lower half of its screen), kept 8 points inside the screen's
/// usable area, the right edge winning on a screen too narrow. Without the icon's rectangle: at
/// the top right of the usable area of the screen under the pointer. With no screen at all, at
/// the anchor or the pointer unclamped.
QPoint topLeft(const std::optional<QRect>& anchor, QPoint pointer, const std::vector<Screen>& screens);

} // namespace torvik::PanelPlacement
