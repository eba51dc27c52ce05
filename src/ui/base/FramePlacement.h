#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

/// Where a framed window of a fixed size goes on a screen, and how high it may be there: its whole
/// frame (the window manager's title bar and borders) inside the screen's usable area.
namespace torvik::FramePlacement {

/// Room kept for the frame of a window not framed yet: a title bar and borders at least as large
/// as common window managers draw.
inline constexpr QMargins kUnframedAllowance{8, 40, 8, 8};

/// The frame to fit a window with: `known`, the frame the window manager drew, once the window is
/// framed; before that (no margins known yet) `kUnframedAllowance`, so that the frame the window
/// first shows with fits too. (The frame's size is known only once the window shows framed.)
QMargins expectedFrame(const QMargins& known);

/// The size of the window's content on a screen: as designed where its frame fits in the
/// screen's usable area, else as high as the area leaves once the frame is around it (its
/// content then scrolls inside), never lower than `minimumHeight`.
QSize fittedContent(const QRect& area, QSize content, const QMargins& frame, int minimumHeight);

/// Where the window's frame goes: the whole frame around content of that size in the middle of
/// the screen's usable area, and kept inside it. On an area smaller than the frame, its top left
/// corner stays inside, so the title bar by which it is moved is always on the screen.
QPoint frameTopLeft(const QRect& area, QSize content, const QMargins& frame);

} // namespace torvik::FramePlacement
