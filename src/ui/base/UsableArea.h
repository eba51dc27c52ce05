#pragma once

#include <QRect>

class QScreen;

/// The part of a screen torvik's windows are fitted into.
namespace torvik::UsableArea {

/// `screen`'s available geometry, of whole points only (at a scale that is not whole, Qt's last
/// point may lie partly off the screen). On Wayland, where Qt knows nothing of the compositor's own
/// panels and docks (its available geometry is the whole screen) and a window too high for what
/// they leave runs off the screen's edge, it is no larger than the size the compositor gives a
/// maximized window (`WaylandWorkArea`), kept at the screen's top left: a window there is placed by
/// the compositor, which keeps one that fits wholly in that part.
QRect of(const QScreen& screen);

} // namespace torvik::UsableArea
