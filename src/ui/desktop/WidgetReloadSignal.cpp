/*
 * Broadcasts one signal without arguments; a true result means it was queued, not that anyone
 * received it.
 */
#include "ui/desktop/WidgetReloadSignal.h"

#include <QDBusMessage>

namespace torvik {

WidgetReloadSignal::WidgetReloadSignal(const QDBusConnection& bus) : m_bus(bus) {}

bool WidgetReloadSignal::send() {
  return m_bus.isConnected() && m_bus.send(QDBusMessage::createSignal(kPath, kInterface, kName));
}

} // namespace torvik
