#include "ui/base/TipPolicy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>

namespace torvik {

namespace {

QQuickItem* itemOf(const QObject* tip) {
  return tip != nullptr ? tip->property("parent").value<QQuickItem*>() : nullptr;
}

void closeTip(QObject* tip) {
  QMetaObject::invokeMethod(tip, "close");
}

} // namespace

TipPolicy::TipPolicy(QObject* parent) : QObject(parent) {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installEventFilter(this);
  }
}

bool TipPolicy::eventFilter(QObject* watched, QEvent* event) {
  // A wheel scrolls the rows under a tip, which stays where it opened, over another row by then.
  if (event->type() == QEvent::Wheel) {
    Q_EMIT closeTips();
  }
  return QObject::eventFilter(watched, event);
}

void TipPolicy::tipOpened(QObject* tip) {
  if (tip == nullptr) {
    return;
  }
  if (menuOpen()) {
    closeTip(tip);
    return;
  }
  QObject* shown = m_shown;
  if (shown != nullptr && shown != tip && shown->property("visible").toBool()) {
    QQuickItem* item = itemOf(tip);
    QQuickItem* shownItem = itemOf(shown);
    if (item != nullptr && shownItem != nullptr && item->isAncestorOf(shownItem)) {
      closeTip(tip);
      return;
    }
    closeTip(shown);
  }
  m_shown = tip;
}

void TipPolicy::menuOpened(QObject* menu) {
  if (menu != nullptr && !m_menus.contains(menu)) {
    m_menus.append(menu);
    // Watched from here, not by the menu reporting its closing: a menu closed as its window is
    // torn down can no longer reach this singleton from QML. A menu taken down with its row says
    // nothing as it goes.
    connect(menu, SIGNAL(closed()), this, SLOT(senderClosed()));
    connect(menu, &QObject::destroyed, this, [this, menu] { menuClosed(menu); });
    if (m_menus.size() == 1) {
      Q_EMIT menuOpenChanged();
    }
  }
  Q_EMIT closeTips();
}

void TipPolicy::senderClosed() {
  menuClosed(sender());
}

void TipPolicy::menuClosed(QObject* menu) {
  if (m_menus.removeAll(menu) == 0) {
    return;
  }
  disconnect(menu, nullptr, this, nullptr);
  if (m_menus.isEmpty()) {
    Q_EMIT menuOpenChanged();
  }
}

} // namespace torvik
