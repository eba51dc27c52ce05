#include "ui/base/AtSpiStateEvents.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace torvik::AtSpiStateEvents {

namespace {

/// The name Qt's bridge gives its connection to the accessibility bus.
const QString kBridgeConnection = QStringLiteral("a11y");
/// The bridge offers an element at this path followed by the element's id.
const QString kElementPath = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kApplicationPath = QStringLiteral("/org/a11y/atspi/accessible/root");

void sendState(QDBusConnection& bus, const QString& path, const QString& state, bool on) {
  QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                   QStringLiteral("StateChanged"));
  // The application the element belongs to, as the bridge names it in its own events.
  QDBusArgument application;
  application.beginStructure();
  application << bus.baseService() << QDBusObjectPath(kApplicationPath);
  application.endStructure();
  signal << state << (on ? 1 : 0) << 0 << QVariant::fromValue(QDBusVariant(QVariant(0)))
         << QVariant::fromValue(application);
  bus.send(signal);
}

} // namespace

void sendDropped(QAccessibleEvent& event) {
  if (event.type() != QAccessible::StateChanged || !QAccessible::isActive()) {
    return;
  }
  const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent&>(event).changedStates();
  const bool folded = changed.expanded || changed.collapsed;
  if (!folded && !changed.selected) {
    return;
  }
  QDBusConnection bus(kBridgeConnection);
  QAccessibleInterface* element = bus.isConnected() ? event.accessibleInterface() : nullptr;
  if (element == nullptr || !element->isValid()) {
    return;
  }
  const QString path = kElementPath + QString::number(QAccessible::uniqueId(element));
  const QAccessible::State now = element->state();
  if (folded && now.expandable) {
    sendState(bus, path, QStringLiteral("expanded"), now.expanded);
  }
  if (changed.selected) {
    sendState(bus, path, QStringLiteral("selected"), now.selected);
  }
}

} // namespace torvik::AtSpiStateEvents
