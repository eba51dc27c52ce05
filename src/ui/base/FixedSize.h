#pragma once

#include <QSize>

class QWindow;

/// A window of the size its views are made for that still takes every size and state the window
/// system gives it.
///
/// An X11 window manager keeps a window whose least and greatest sizes are one at that size, and
/// offers no maximize for it. A Wayland compositor may maximize, tile or fullscreen any window
/// whatever its hints (weston does, with its keys), and ends a client whose maximized window does
/// not take the size it configured; Qt holds a window to its least and greatest sizes even then.
/// So there the window says it has one size only as it is mapped, so that a tiling compositor
/// floats it, and then takes any size.
namespace torvik::FixedSize {

/// Gives `window` `size`, kept as described above, `compositorSizes` saying whether the window
/// system may give the window other sizes (Wayland). A window that is maximized, tiled or full
/// screen keeps the size it was given; it takes the held size as it shows or leaves that state.
void hold(QWindow& window, QSize size, bool compositorSizes);
/// The same, for the platform the application runs on.
void hold(QWindow& window, QSize size);

/// The size last held for `window`; empty when none was.
QSize held(const QWindow& window);

/// Whether the window system may give torvik's windows other sizes than they ask for (Wayland).
bool compositorSizes();

} // namespace torvik::FixedSize
