/*
 * Follows two links, from the tip to its parent item and from that item to its window, and calls
 * the tip's `close` when the window becomes null. A new tip renews both links, a new parent only
 * the second.
 */
#include "ui/base/TipWindowGuard.h"

#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>

namespace torvik {

TipWindowGuard::TipWindowGuard(QObject* parent) : QObject(parent) {}

void TipWindowGuard::setTip(QObject* tip) {
  if (tip == m_tip) {
    return;
  }
  if (m_tip != nullptr) {
    disconnect(m_tip, nullptr, this, nullptr);
  }
  m_tip = tip;
  if (m_tip != nullptr) {
    const QMetaObject* type = m_tip->metaObject();
    // The tip is known only as a QObject, so its parent property and the notify signal are found
    // by name at run time.
    const QMetaProperty parentProperty = type->property(type->indexOfProperty("parent"));
    if (parentProperty.hasNotifySignal()) {
      connect(m_tip, parentProperty.notifySignal(), this,
              metaObject()->method(metaObject()->indexOfSlot("watchItem()")));
    }
  }
  watchItem();
  Q_EMIT tipChanged();
}

void TipWindowGuard::watchItem() {
  // Drops the previous item first, so that its leaving a window no longer closes this tip.
  disconnect(m_windowWatch);
  QQuickItem* item = m_tip != nullptr ? m_tip->property("parent").value<QQuickItem*>() : nullptr;
  if (item != nullptr) {
    m_windowWatch = connect(item, &QQuickItem::windowChanged, this, &TipWindowGuard::itemWindowChanged);
  }
}

void TipWindowGuard::itemWindowChanged(QQuickWindow* window) {
  if (window == nullptr && m_tip != nullptr) {
    QMetaObject::invokeMethod(m_tip, "close");
  }
}

} // namespace torvik
