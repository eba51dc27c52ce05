#include "ui/base/LastInput.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace torvik {

LastInput::LastInput(QObject* parent) : QObject(parent) {
  // The application's filter sees a press before the window it goes to, whichever window that is
  // (a menu's own window too).
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installEventFilter(this);
  }
  // A press on a window's title bar goes to the window manager (on X) or to the decoration Qt
  // draws itself (on Wayland), never to the window: the window only becomes active. Activated
  // with the pointer on its frame outside its content, it was clicked into, not reached by keys.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
      if (window != nullptr && clickedIntoFrame(*window)) {
        setByKeys(false);
      }
    });
  }
}

bool LastInput::clickedIntoFrame(const QWindow& window) {
  const QPoint pointer = QCursor::pos(window.screen());
  return window.frameGeometry().contains(pointer) && !window.geometry().contains(pointer);
}

bool LastInput::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::KeyPress:
    setByKeys(true);
    break;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::TouchBegin:
  case QEvent::TabletPress:
    setByKeys(false);
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}

void LastInput::setByKeys(bool byKeys) {
  if (byKeys != m_byKeys) {
    m_byKeys = byKeys;
    Q_EMIT byKeysChanged();
  }
}

} // namespace torvik
