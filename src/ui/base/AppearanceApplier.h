#pragma once

#include "ui/base/AppTheme.h"

#include <QList>
#include <QPalette>

class QWindow;

namespace torvik::AppearanceApplier {

/// The dynamic window property that keeps a window out of theme changes (the tray's own
/// windows keep the desktop's look).
inline constexpr char kStatusBarWindowProperty[] = "torvikStatusBarWindow";
/// The dynamic window property recording the forced appearance: "dark", "light", or empty when
/// the window follows the desktop.
inline constexpr char kAppearanceProperty[] = "torvikAppearance";

/// The control palette of a scheme (text fields, menus and scroll bars of the Quick controls).
QPalette palette(ColorScheme scheme);

/// Gives every window but the tray's the chosen appearance. The application palette is left
/// alone (the application follows the desktop) but on Wayland, where the title bars Qt draws take
/// it; each Quick window gets the control palette of the scheme it is drawn in, which for
/// `system` and `glass` is the desktop's (on Wayland a shown window's title bar is made again in
/// it). Windows created later are not touched.
void apply(AppTheme theme, ColorScheme desktopScheme, const QList<QWindow*>& windows);

} // namespace torvik::AppearanceApplier
