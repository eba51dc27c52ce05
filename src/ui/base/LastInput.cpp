#include "ui/base/LastInput.h"

#include <QCoreApplication>
#include <QEvent>

namespace torvik {

LastInput::LastInput(QObject* parent) : QObject(parent) {
  // The application's filter sees a press before the window it goes to, whichever window that is
  // (a menu's own window too).
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installEventFilter(this);
  }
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
