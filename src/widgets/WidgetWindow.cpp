/*
 * Hosts one widget's QML view in a frameless window and reports where that window comes to rest.
 * The constructor settles flags, surface format and size before the first show. The first
 * showEvent then puts window-manager hints on both sides of the base class's handling and sets
 * m_shown at its end. From then on each change of position restarts a single-shot timer, and its
 * expiry passes the last position to onMoved.
 */
#include "widgets/WidgetWindow.h"

#include "ui/base/FixedSize.h"
#include "widgets/WidgetBridge.h"
#include "widgets/WidgetScene.h"
#include "widgets/X11WindowHints.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QQuickItem>
#include <QRegion>

namespace torvik {

WidgetWindow::WidgetWindow(QQmlEngine& engine, WidgetBridge& bridge, bool translucent) {
  setTitle(bridge.displayName());
  if (desktopPlacesWindows()) {
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::Tool);
  } else {
    setFlags(Qt::FramelessWindowHint);
  }
  if (translucent) {
    // Qt reads the format when the native window is created, so the alpha channel has to be
    // requested before that.
    QSurfaceFormat format = requestedFormat();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setColor(Qt::transparent);
  } else {
    setColor(Qt::black);
  }
  m_view = WidgetScene::load(engine, *this, QStringLiteral("PlacedWidgetView"),
                             {{QStringLiteral("bridge"), QVariant::fromValue<QObject*>(&bridge)}});
  FixedSize::hold(*this, size());
  // A compositor may make the window larger (maximized, full screen): the widget stands in its
  // middle.
  const auto centre = [this] {
    // A view 160 wide in a window 1000 wide goes to x = 420.
    if (m_view != nullptr) {
      m_view->setPosition(QPointF((width() - m_view->width()) / 2, (height() - m_view->height()) / 2));
    }
  };
  connect(this, &QWindow::widthChanged, this, centre);
  connect(this, &QWindow::heightChanged, this, centre);
  if (!translucent) {
    cutCorners();
  }
  // Saved once the window has come to rest: a drag moves it many times.
  m_settled.setSingleShot(true);
  m_settled.setInterval(400);
  connect(&m_settled, &QTimer::timeout, this, [this] {
    if (onMoved) {
      onMoved(position());
    }
  });
  const auto moved = [this] {
    // Positions set before the first show, such as a stored one, are not reported. A later
    // setPosition() starts the timer just as a drag does.
    if (m_shown && desktopPlacesWindows()) {
      m_settled.start();
    }
  };
  connect(this, &QWindow::xChanged, this, moved);
  connect(this, &QWindow::yChanged, this, moved);
}

bool WidgetWindow::desktopPlacesWindows() {
  return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

void WidgetWindow::takeKeyboard() {
  requestActivate();
  if (m_view != nullptr) {
    m_view->forceActiveFocus(Qt::TabFocusReason);
  }
}

void WidgetWindow::showEvent(QShowEvent* event) {
  if (!m_shown) {
    keepOutOfTheWay();
  }
  QQuickWindow::showEvent(event);
  if (!m_shown && desktopPlacesWindows()) {
    X11WindowHints::skipTaskbarAndPager(*this, true);
  }
  m_shown = true;
}

void WidgetWindow::keepOutOfTheWay() {
  if (desktopPlacesWindows()) {
    X11WindowHints::skipTaskbarAndPager(*this, false);
  }
}

void WidgetWindow::cutCorners() {
  // Without a compositor nothing is see-through: the window's own shape gives the rounded look.
  QPainterPath outline;
  // Takes the window's size at the time of the call, so it has to run after the view has been
  // loaded.
  outline.addRoundedRect(QRectF(QPointF(0, 0), size()), TorvikWidgetsBundle::kCornerRadius,
                         TorvikWidgetsBundle::kCornerRadius);
  setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

} // namespace torvik
