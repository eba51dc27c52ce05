#include "ui/base/MenuWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <algorithm>

namespace torvik {

MenuWindow::MenuWindow(QWindow* parent) : QQuickWindow(parent) {
  // Above every window, without a frame or a place in the task bar. On X11 the window manager
  // leaves it alone, so it stands where it is put; on Wayland the compositor places it, as it does
  // every window there. Not a popup window: Qt leaves those out of the application's windows that
  // assistive technology lists, where a screen reader looks for the menu's items.
  setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    m_area = screen->availableGeometry();
  }
}

QPoint MenuWindow::placed(QPoint corner, QSize size, const QRect& area) {
  const auto along = [](int at, int length, int start, int extent) {
    const int end = start + extent;
    const int wanted = at + 1 + length <= end ? at + 1 : at - length;
    return std::clamp(wanted, start, std::max(start, end - length));
  };
  return {along(corner.x(), size.width(), area.x(), area.width()),
          along(corner.y(), size.height(), area.y(), area.height())};
}

void MenuWindow::showAt(QPointF corner) {
  m_corner = corner.toPoint();
  const QScreen* screen = QGuiApplication::screenAt(m_corner);
  if (screen == nullptr && transientParent() != nullptr) {
    screen = transientParent()->screen();
  }
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  if (screen != nullptr && screen->availableGeometry() != m_area) {
    m_area = screen->availableGeometry();
    Q_EMIT roomWidthChanged();
  }
  setPosition(placed(m_corner, size(), m_area));
  m_shown.start();
  watchPresses(true);
  show();
  raise();
  requestActivate();
}

void MenuWindow::exposeEvent(QExposeEvent* event) {
  QQuickWindow::exposeEvent(event);
  // Presses anywhere go to the menu while it is up, where the window system lets a window take
  // them: on X11, once the window is on the screen. (On Wayland no client may: the menu closes as
  // the keyboard goes to the window clicked.)
  if (isExposed() && !m_grabbing && QGuiApplication::platformName() == QStringLiteral("xcb")) {
    m_grabbing = true;
    setMouseGrabEnabled(true);
    setKeyboardGrabEnabled(true);
  }
}

void MenuWindow::resizeEvent(QResizeEvent* event) {
  QQuickWindow::resizeEvent(event);
  // The menu takes its size as its items take theirs: the corner stays where it was opened.
  if (isVisible()) {
    setPosition(placed(m_corner, size(), m_area));
  }
}

void MenuWindow::hideEvent(QHideEvent* event) {
  watchPresses(false);
  if (m_grabbing) {
    setKeyboardGrabEnabled(false);
    setMouseGrabEnabled(false);
    m_grabbing = false;
  }
  m_hadFocus = false;
  QQuickWindow::hideEvent(event);
}

void MenuWindow::focusInEvent(QFocusEvent* event) {
  m_hadFocus = true;
  QQuickWindow::focusInEvent(event);
}

void MenuWindow::focusOutEvent(QFocusEvent* event) {
  QQuickWindow::focusOutEvent(event);
  // The keyboard went to another window: the user is done with the menu. (Before it ever had the
  // keyboard, the window may just not have been given it yet.)
  if (m_hadFocus && isVisible()) {
    Q_EMIT dismissed();
  }
}

bool MenuWindow::belongsToOpening(QPoint point) const {
  const QStyleHints* hints = QGuiApplication::styleHints();
  return m_shown.isValid() && m_shown.elapsed() < hints->mouseDoubleClickInterval() &&
         (point - m_corner).manhattanLength() <= hints->startDragDistance();
}

void MenuWindow::watchPresses(bool watch) {
  // The application's filter, as it sees an event before any filter of the window does.
  if (watch) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool MenuWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != this || event->type() != QEvent::MouseButtonPress) {
    return QQuickWindow::eventFilter(watched, event);
  }
  const auto* press = static_cast<QMouseEvent*>(event);
  if (QRect(QPoint(0, 0), size()).contains(press->position().toPoint())) {
    return false;
  }
  event->accept();
  if (!belongsToOpening(press->globalPosition().toPoint())) {
    Q_EMIT dismissed();
  }
  return true;
}

} // namespace torvik
