#pragma once

#include <vector>

namespace torvik {

/// A rectangle of the desktop in logical pixels, y growing downwards, as the window system gives
/// them; it covers x up to but not including x + width.
struct DesktopRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const DesktopRect&) const = default;
};

/// A window's top-left corner on the desktop.
struct DesktopPoint {
  int x = 0;
  int y = 0;

  bool operator==(const DesktopPoint&) const = default;
};

/// Keeps a widget where the user can reach it: a position stored on a larger desktop (a monitor
/// since unplugged, a higher resolution) would otherwise leave the widget where it can be neither
/// dragged nor removed.
namespace OnScreen {

/// Where a widget with the frame `widget` should stand on a desktop of `screens` (their usable
/// areas): where it is when it lies wholly on them (across two screens side by side too);
/// otherwise moved the shortest way wholly into one screen, its top-left corner inside the screen
/// when it is larger than the screen. Without screens it stays.
DesktopPoint reachable(const DesktopRect& widget, const std::vector<DesktopRect>& screens);

} // namespace OnScreen
} // namespace torvik
