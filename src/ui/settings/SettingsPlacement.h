#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace torvik::SettingsPlacement {

/// The lowest the window's content is made, however low the screen: the tab strip and a few rows.
inline constexpr int kMinimumHeight = 240;

/// The size of the window's content on a screen: as designed where its frame fits in the
/// screen's usable area, else as high as the area leaves once the frame is around it (its
/// content then scrolls inside), never lower than `kMinimumHeight`.
QSize fittedContent(const QRect& area, QSize content, const QMargins& frame);

/// Where the settings window's frame goes on a screen: its whole frame (the window manager's title
/// bar and borders around the content of that size) in the middle of the screen's usable area,
/// and kept inside it. On an area smaller than the frame, its top left corner stays inside, so the
/// title bar by which it is moved is always on the screen.
QPoint frameTopLeft(const QRect& area, QSize content, const QMargins& frame);

} // namespace torvik::SettingsPlacement
