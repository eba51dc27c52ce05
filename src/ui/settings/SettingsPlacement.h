#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace torvik::SettingsPlacement {

/// Where the settings window's frame goes on a screen: its whole frame (the window manager's title
/// bar and borders around the content of that size) in the middle of the screen's usable area,
/// and kept inside it. On an area smaller than the frame, its top left corner stays inside, so the
/// title bar by which it is moved is always on the screen.
QPoint frameTopLeft(const QRect& area, QSize content, const QMargins& frame);

} // namespace torvik::SettingsPlacement
