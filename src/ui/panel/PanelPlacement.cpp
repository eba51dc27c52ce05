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

} // namespace

QPoint topLeft(const std::optional<QRect>& anchor, QPoint pointer, const std::vector<Screen>& screens) {
  if (anchor && anchor->isValid()) {
    const QPoint centre = anchor->center();
    int x = anchor->left() + anchor->width() / 2 - kPanelSize.width() / 2;
    const Screen* screen = screenAt(centre, screens);
    const bool trayBelow = screen && centre.y() > screen->geometry.center().y();
    int y = trayBelow ? anchor->top() - kGap - kPanelSize.height() : anchor->top() + anchor->height() + kGap;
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
