#include "ui/base/MenuWindow.h"

#include "ui/base/ViewArea.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QtMath>
#include <algorithm>
#include <limits>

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
  m_room = m_area.width();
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

QPoint MenuWindow::placedBeside(const QRect& menu, int top, QSize size, const QRect& area) {
  const int rightRoom = area.x() + area.width() - (menu.x() + menu.width());
  const int leftRoom = menu.x() - area.x();
  const bool right = size.width() <= rightRoom || (size.width() > leftRoom && rightRoom >= leftRoom);
  const int x = right ? menu.x() + menu.width() : menu.x() - size.width();
  return {std::clamp(x, area.x(), std::max(area.x(), area.x() + area.width() - size.width())),
          std::clamp(top, area.y(), std::max(area.y(), area.y() + area.height() - size.height()))};
}

int MenuWindow::roomBeside(const QRect& menu, int width, const QRect& area) {
  const int rightRoom = area.x() + area.width() - (menu.x() + menu.width());
  const int leftRoom = menu.x() - area.x();
  if (width <= rightRoom) {
    return rightRoom;
  }
  return width <= leftRoom ? leftRoom : std::max(rightRoom, leftRoom);
}

void MenuWindow::setWantedWidth(qreal width) {
  if (qFuzzyCompare(width, m_wanted)) {
    return;
  }
  m_wanted = width;
  Q_EMIT wantedWidthChanged();
  if (!m_besideMenu.isEmpty()) {
    setRoom(roomBeside(m_besideMenu, qCeil(m_wanted), m_area));
  }
}

void MenuWindow::takeArea(QPoint point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr && transientParent() != nullptr) {
    screen = transientParent()->screen();
  }
  if (screen == nullptr) {
    screen = QGuiApplication::primaryScreen();
  }
  if (screen != nullptr) {
    m_area = screen->availableGeometry();
  }
}

void MenuWindow::setRoom(int room) {
  if (room != m_room) {
    m_room = room;
    Q_EMIT roomWidthChanged();
  }
}

void MenuWindow::place() {
  if (m_over) {
    return;
  }
  setPosition(m_besideMenu.isEmpty() ? placed(m_corner, size(), m_area)
                                     : placedBeside(m_besideMenu, m_top, size(), m_area));
}

void MenuWindow::showAt(QPointF corner, bool atPointer) {
  m_corner = corner.toPoint();
  m_besideMenu = QRect();
  takeArea(m_corner);
  setRoom(m_area.width());
  // On Wayland a window cannot place itself: opened by the pointer, the menu is a popup of the
  // window clicked, which the compositor puts where it is asked, beside the pointer, hands the
  // keyboard (or leaves it with the window clicked, whose keys then come here) and closes on a
  // press elsewhere. Opened by a key or a screen reader (no press for the
  // compositor to tie a popup to), it stays a window of its own, which assistive technology lists.
  m_over = false;
  m_popup = atPointer && onWayland() && transientParent() != nullptr;
  setFlags((flags() & ~Qt::WindowType_Mask) | (m_popup ? Qt::Popup : Qt::Tool));
  if (m_popup) {
    setPosition(m_corner + QPoint(1, 1));
  } else {
    place();
  }
  m_shown.start();
  watchPresses(true);
  show();
  raise();
  requestActivate();
}

bool MenuWindow::onWayland() {
  return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

void MenuWindow::showOver() {
  QWindow* parent = transientParent();
  if (parent == nullptr) {
    return;
  }
  m_over = true;
  m_popup = true;
  m_besideMenu = QRect();
  // Far from any press: a press on another window of the application is outside the menu.
  m_corner = QPoint(std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::min() / 2);
  setFlags((flags() & ~Qt::WindowType_Mask) | Qt::Popup);
  setColor(Qt::transparent);
  const QRect area = ViewArea::of(*parent);
  if (area.topLeft() != m_overOffset) {
    m_overOffset = area.topLeft();
    Q_EMIT overOffsetChanged();
  }
  setGeometry(area.translated(parent->geometry().topLeft()));
  m_shown.start();
  watchPresses(true);
  show();
  raise();
  requestActivate();
}

void MenuWindow::showBeside(QRectF menu, qreal top, bool withKeyboard) {
  m_over = false;
  m_popup = false;
  m_besideMenu = menu.toAlignedRect();
  m_top = qRound(top);
  takeArea(m_besideMenu.center());
  setRoom(roomBeside(m_besideMenu, qCeil(m_wanted), m_area));
  place();
  m_shown.start();
  show();
  raise();
  if (withKeyboard) {
    requestActivate();
  }
}

void MenuWindow::exposeEvent(QExposeEvent* event) {
  QQuickWindow::exposeEvent(event);
  // Presses anywhere go to the menu while it is up, where the window system lets a window take
  // them: on X11, once the window is on the screen. (On Wayland no client may: the menu closes as
  // the keyboard goes to the window clicked.)
  if (isExposed() && m_grabsPointer && !m_grabbing &&
      QGuiApplication::platformName() == QStringLiteral("xcb")) {
    m_grabbing = true;
    setMouseGrabEnabled(true);
    setKeyboardGrabEnabled(true);
  }
}

void MenuWindow::resizeEvent(QResizeEvent* event) {
  QQuickWindow::resizeEvent(event);
  // The menu takes its size as its items take theirs: the corner stays where it was opened.
  if (isVisible()) {
    place();
  }
}

void MenuWindow::hideEvent(QHideEvent* event) {
  // Closed by the window system (a Wayland popup on a press elsewhere): the menu closes with it.
  if (m_shown.isValid()) {
    m_shown.invalidate();
    Q_EMIT dismissed();
  }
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

void MenuWindow::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (!m_besideMenu.isEmpty() && modifiers == Qt::NoModifier &&
      (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Left)) {
    event->accept();
    Q_EMIT steppedBack();
    return;
  }
  QQuickWindow::keyPressEvent(event);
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
  const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
  if (key && m_popup && watched != this && watched->isWindowType() && isVisible()) {
    // A compositor may leave the keyboard with the popup's parent window while the popup holds its
    // grab (weston does), and Qt then hands the keys to that window, never making the popup the
    // window with the keyboard: they are the menu's all the same.
    if (event->type() == QEvent::KeyPress) {
      const auto* press = static_cast<QKeyEvent*>(event);
      Q_EMIT strayKey(press->key(), static_cast<int>(press->modifiers() & ~Qt::KeypadModifier));
    }
    return true;
  }
  if (event->type() != QEvent::MouseButtonPress || !watched->isWindowType() || !isVisible()) {
    return QQuickWindow::eventFilter(watched, event);
  }
  // A press on another window of the application comes to that window where no grab sends it here
  // (on Wayland, where the compositor hands a popup's owner its presses on its other windows): it
  // is outside the menu all the same.
  const auto* press = static_cast<QMouseEvent*>(event);
  if (watched == this && QRect(QPoint(0, 0), size()).contains(press->position().toPoint())) {
    return false;
  }
  event->accept();
  if (!belongsToOpening(press->globalPosition().toPoint())) {
    Q_EMIT dismissed();
  }
  return true;
}

} // namespace torvik
