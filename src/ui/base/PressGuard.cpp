/*
 * Keeps the item from passing on a press that falls on it within the double click interval after
 * it shows. Scene and visibility changes lead to follow(), which starts or stops the guarded time,
 * while a filter on the window judges each press by it. Once a press is refused, the moves and the
 * release that belong to it are swallowed as well, so no item sees half a gesture.
 */
#include "ui/base/PressGuard.h"

#include <QEventPoint>
#include <QGuiApplication>
#include <QPointerEvent>
#include <QQuickWindow>
#include <QStyleHints>

namespace torvik {

PressGuard::PressGuard(QQuickItem* parent) : QQuickItem(parent) {
  // Never early: a press handled once it says it rests must act.
  m_rest.setSingleShot(true);
  // A coarse timer may fire slightly early; guarding() would then still be true when the signal is
  // read, and no later signal would tell of its end.
  m_rest.setTimerType(Qt::PreciseTimer);
  connect(&m_rest, &QTimer::timeout, this, &PressGuard::guardingChanged);
}

PressGuard::~PressGuard() {
  watch(nullptr);
}

bool PressGuard::guarding() const {
  return m_shown && m_since.isValid() && m_since.elapsed() < m_interval;
}

void PressGuard::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // The window is changed first, as follow() reads its visibility. Leaving a scene brings a null
  // window, which counts as hidden.
  if (change == ItemSceneChange) {
    watch(value.window);
  }
  if (change == ItemSceneChange || change == ItemVisibleHasChanged) {
    follow();
  }
}

void PressGuard::watch(QQuickWindow* window) {
  if (window == m_window) {
    return;
  }
  if (m_window != nullptr) {
    m_window->removeEventFilter(this);
    disconnect(m_windowShown);
  }
  m_window = window;
  m_lastPress.reset();
  m_swallowing = false;
  if (window != nullptr) {
    // The window's own filter: it sees every press of the window before any of its items does,
    // the popups' items included.
    window->installEventFilter(this);
    m_windowShown = connect(window, &QWindow::visibleChanged, this, &PressGuard::follow);
  }
}

void PressGuard::follow() {
  const bool shown = isVisible() && m_window != nullptr && m_window->isVisible();
  if (shown == m_shown) {
    return;
  }
  m_shown = shown;
  if (shown) {
    // Kept apart from m_lastPress, which later presses overwrite while the item is shown.
    m_pressBeforeShowing = m_lastPress;
    m_interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    m_since.start();
    m_rest.start(m_interval);
  } else {
    m_rest.stop();
  }
  Q_EMIT guardingChanged();
}

bool PressGuard::refuses(const QPointerEvent& press) const {
  if (!m_shown || press.points().isEmpty() ||
      !contains(mapFromScene(press.points().constFirst().scenePosition()))) {
    return false;
  }
  if (guarding()) {
    return true;
  }
  // The second press of a double click that began before it showed, handled late.
  const quint64 at = press.timestamp();
  // With an interval of 400 ms and a press at 1000 before showing, one stamped 1300 is refused
  // however late it arrives, and one stamped 1400 passes. Testing the order first keeps the
  // unsigned difference from wrapping.
  return m_pressBeforeShowing.has_value() && at > *m_pressBeforeShowing &&
         at - *m_pressBeforeShowing < static_cast<quint64>(m_interval);
}

bool PressGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window) {
    return QQuickItem::eventFilter(watched, event);
  }
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::TabletPress:
  case QEvent::TouchBegin: {
    const auto& press = static_cast<const QPointerEvent&>(*event);
    const bool refused = refuses(press);
    // Refused presses are recorded too, so the next showing measures from the latest press of
    // either kind.
    m_lastPress = press.timestamp();
    if (!refused) {
      return false;
    }
    m_swallowing = true;
    event->accept();
    return true;
  }
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::TabletMove:
  case QEvent::TouchUpdate:
    if (m_swallowing) {
      event->accept();
    }
    return m_swallowing;
  case QEvent::MouseButtonRelease:
  case QEvent::TabletRelease:
  case QEvent::TouchEnd:
  case QEvent::TouchCancel: {
    if (!m_swallowing) {
      return false;
    }
    const auto& release = static_cast<const QPointerEvent&>(*event);
    // Another button still held keeps the press going.
    const bool buttonsHeld = event->type() == QEvent::MouseButtonRelease &&
                             static_cast<const QSinglePointEvent&>(release).buttons() != Qt::NoButton;
    // With left and right held, releasing left still leaves right in buttons(), so swallowing goes
    // on until the last release.
    m_swallowing = buttonsHeld;
    event->accept();
    return true;
  }
  default:
    return QQuickItem::eventFilter(watched, event);
  }
}

} // namespace torvik
