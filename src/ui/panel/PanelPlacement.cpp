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

int clampX(int x, const QRect& area) {
  x = std::max(x, area.left() + kMargin);
  // The right edge wins on a screen narrower than the panel and both margins.
  return std::min(x, area.left() + area.width() - kPanelSize.width() - kMargin);
}

int clampY(int y, const QRect& area) {
  y = std::min(y, area.top() + area.height() - kPanelSize.height());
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

QPoint topLeft(const std::optional<QRect>& anchor, QPoint pointer, const std::vector<Screen>& screens) {
  if (anchor && anchor->isValid()) {
    const Screen* screen = screenAt(anchor->center(), screens);
    const Edge edge = screen ? trayEdge(*anchor, screen->geometry) : Edge::top;
    int x = anchor->left() + anchor->width() / 2 - kPanelSize.width() / 2;
    int y = anchor->top() + anchor->height() + kGap;
    switch (edge) {
    case Edge::top:
      break;
    case Edge::bottom:
      y = anchor->top() - kGap - kPanelSize.height();
      break;
    case Edge::left:
      x = anchor->left() + anchor->width() + kGap;
      y = anchor->top();
      break;
    case Edge::right:
      x = anchor->left() - kGap - kPanelSize.width();
      y = anchor->top();
      break;
    }
    if (!screen) {
      return {x, y};
    }
    return {clampX(x, screen->available), clampY(y, screen->available)};
  }
  const Screen* screen = screenAt(pointer, screens);
  if (!screen) {
    return pointer;
  }
  const QRect& area = screen->available;
  return {clampX(area.left() + area.width() - kPanelSize.width() - kMargin, area), area.top() + kGap};
}

} // namespace torvik::PanelPlacement
