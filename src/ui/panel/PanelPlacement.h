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
/// The lowest the panel is made on a low screen: its tabs, tiles and footer, and a few rows.
inline constexpr int kMinimumHeight = 260;

/// One screen: its whole area and the part that panels and docks leave free, in global
/// logical coordinates (y grows downwards).
struct Screen {
  QRect geometry;
  QRect available;
};

/// Where the panel's top-left corner goes.
///
/// By the tray icon when its rectangle is known, on the side of the icon away from the screen edge
/// the icon is nearest to (its tray's edge): under an icon at the top, 6 points below it, and above
/// an icon at the bottom, centred on it; beside an icon at the left or right edge (a vertical
/// tray), 6 points to its right or left, its top level with the icon's. The panel is then kept 8
/// points inside the screen's usable area sideways, the right edge winning on a screen too narrow,
/// and inside it from top to bottom. Without the icon's rectangle: at the top right of the usable
/// area of the screen under the pointer. With no screen at all, by the icon or at the pointer,
/// unclamped.
/// `size` is the whole window's (the panel and any line under it).
QPoint topLeft(const std::optional<QRect>& anchor,
               QPoint pointer,
               const std::vector<Screen>& screens,
               QSize size = kPanelSize);

/// The panel's height on the screen it opens on (chosen as `topLeft` chooses), with `below` points
/// of the window under it: as designed where it fits, else what the usable area leaves 6 points
/// from its top and bottom and clear of an icon in a top or bottom tray (the list then shrinks and
/// scrolls, and the footer stays on the screen), never lower than `kMinimumHeight`.
int fittedHeight(const std::optional<QRect>& anchor,
                 QPoint pointer,
                 const std::vector<Screen>& screens,
                 int below);

} // namespace torvik::PanelPlacement
