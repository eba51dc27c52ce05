#include "ui/base/UsableArea.h"

#include "platform/WaylandRegistry.h"
#include "platform/WaylandWorkArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <chrono>

namespace torvik::UsableArea {
namespace {

// The compositor answers at once; one that does not is not waited for long, as a window opens.
constexpr std::chrono::milliseconds kAnswerDeadline{500};

} // namespace

QRect of(const QScreen& screen) {
  QRect available = screen.availableGeometry();
  // At a scale that is not whole, Qt rounds the screen's size in points up: its last column and row
  // of points lie partly off the screen.
  const qreal scale = screen.devicePixelRatio();
  if (scale != static_cast<int>(scale)) {
    available.adjust(0, 0, -1, -1);
  }
  if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland")) ||
      !qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) {
    return available;
  }
  const auto socket = WaylandRegistry::socketPath(qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
                                                  qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString());
  if (!socket) {
    return available;
  }
  const auto size = WaylandWorkArea::size(*socket, kAnswerDeadline);
  if (!size) {
    return available;
  }
  return QRect(available.topLeft(),
               QSize(std::min(available.width(), size->width), std::min(available.height(), size->height)));
}

} // namespace torvik::UsableArea
