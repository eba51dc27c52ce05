#pragma once

#include <QRect>

class QWindow;

/// The part of a window its views stand in, where the window is larger than they are: on Wayland
/// the panel's window also holds the room its card stands in, and a window the compositor
/// maximized is larger than its panel. What lies over the views, or beside them, goes by this part.
namespace torvik::ViewArea {

/// The part of `window` its views stand in, in the window's coordinates: the whole window unless
/// set.
QRect of(const QWindow& window);

/// Says where `window`'s views stand.
void set(QWindow& window, const QRect& area);

} // namespace torvik::ViewArea
