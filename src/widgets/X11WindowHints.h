#pragma once

class QWindow;

/// The window-manager hints of a desktop widget on X11, beyond what Qt's window flags say.
namespace torvik::X11WindowHints {

/// Asks the window manager to leave the window out of the task bar and the pager: set on the
/// window before it is shown, and asked for again once it is (window managers read one or the
/// other). Nothing off X11.
void skipTaskbarAndPager(QWindow& window, bool mapped);

} // namespace torvik::X11WindowHints
