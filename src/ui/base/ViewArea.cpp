/*
 * Stores the area as a dynamic property on the QWindow itself, so it lasts exactly as long as the
 * window does.
 */
#include "ui/base/ViewArea.h"

#include <QVariant>
#include <QWindow>

namespace torvik::ViewArea {
namespace {

constexpr char kProperty[] = "torvikViewArea";

} // namespace

QRect of(const QWindow& window) {
  const QVariant area = window.property(kProperty);
  return area.isValid() ? area.toRect() : QRect(QPoint(0, 0), window.size());
}

void set(QWindow& window, const QRect& area) {
  window.setProperty(kProperty, area);
}

} // namespace torvik::ViewArea
