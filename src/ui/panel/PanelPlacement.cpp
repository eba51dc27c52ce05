#include "ui/panel/PanelPlacement.h"

#include <algorithm>

namespace torvik::PanelPlacement {
namespace {

const Screen* screenAt(QPoint point, const std::vector<Screen>& screens) {
  for (const Screen& screen : screens) {
    if (screen.geometry.contains(point)) {
      return &screen;
    }
  }
  return screens.empty() ? nullptr : &screens.front();
}

int clampX(int x, const QRect& area, QSize size) {
  x = std::max(x, area.left() + kMargin);
  // The right edge wins on a screen narrower than the panel and both margins.
  return std::min(x, area.left() + area.width() - size.width() - kMargin);
}

int clampY(int y, const QRect& area, QSize size) {
  y = std::min(y, area.top() + area.height() - size.height());
  return std::max(y, area.top());
}

/// The screen edge a tray holding the icon runs along: the one the icon is nearest to, the top or
/// the bottom where it is as near to one of those as to a side.
enum class Edge { top, bottom, left, right };

Edge trayEdge(const QRect& icon, const QRect& screen) {
  const int top = icon.top() - screen.top();
  const int bottom = screen.top() + screen.height() - (icon.top() + icon.height());
  const int left = icon.left() - screen.left();
  const int right = screen.left() + screen.width() - (icon.left() + icon.width());
  const int side = std::min(left, right);
  if (std::min(top, bottom) <= side) {
    return top <= bottom ? Edge::top : Edge::bottom;
  }
  return left < right ? Edge::left : Edge::right;
}

} // namespace

QPoint
topLeft(const std::optional<QRect>& anchor, QPoint pointer, const std::vector<Screen>& screens, QSize size) {
  if (anchor && anchor->isValid()) {
    const Screen* screen = screenAt(anchor->center(), screens);
    const Edge edge = screen ? trayEdge(*anchor, screen->geometry) : Edge::top;
    int x = anchor->left() + anchor->width() / 2 - size.width() / 2;
    int y = anchor->top() + anchor->height() + kGap;
    switch (edge) {
    case Edge::top:
      break;
    case Edge::bottom:
      y = anchor->top() - kGap - size.height();
      break;
    case Edge::left:
      x = anchor->left() + anchor->width() + kGap;
      y = anchor->top();
      break;
    case Edge::right:
      x = anchor->left() - kGap - size.width();
      y = anchor->top();
      break;
    }
    if (!screen) {
      return {x, y};
    }
    return {clampX(x, screen->available, size), clampY(y, screen->available, size)};
  }
  const Screen* screen = screenAt(pointer, screens);
  if (!screen) {
    return pointer;
  }
  const QRect& area = screen->available;
  const int y = std::min(area.top() + kGap, area.top() + area.height() - size.height());
  return {clampX(area.left() + area.width() - size.width() - kMargin, area, size), std::max(y, area.top())};
}

int fittedHeight(const std::optional<QRect>& anchor,
                 QPoint pointer,
                 const std::vector<Screen>& screens,
                 int below) {
  const bool anchored = anchor && anchor->isValid();
  const Screen* screen = screenAt(anchored ? anchor->center() : pointer, screens);
  if (!screen) {
    return kPanelSize.height();
  }
  const QRect& area = screen->available;
  int top = area.top() + kGap;
  int bottom = area.top() + area.height() - kGap;
  if (anchored) {
    // An icon inside the usable area (a tray that reserves no room) takes its side of it.
    switch (trayEdge(*anchor, screen->geometry)) {
    case Edge::top:
      top = std::max(top, anchor->top() + anchor->height() + kGap);
      break;
    case Edge::bottom:
      bottom = std::min(bottom, anchor->top() - kGap);
      break;
    case Edge::left:
    case Edge::right:
      break;
    }
  }
  return std::max(kMinimumHeight, std::min(kPanelSize.height(), bottom - top - below));
}

} // namespace torvik::PanelPlacement
