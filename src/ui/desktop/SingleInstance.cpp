#include "ui/desktop/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

namespace torvik {

SingleInstance::SingleInstance(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

SingleInstance::~SingleInstance() {
  if (m_registered) {
    m_bus.unregisterObject(kPath);
    m_bus.unregisterService(kService);
  }
}

SingleInstance::Outcome SingleInstance::claim(Handover handover) {
  if (!m_bus.isConnected()) {
    return Outcome::noBus;
  }
  // Register the object before taking the name, so a caller that sees the name finds the object.
  m_bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
  QDBusConnectionInterface* bus = m_bus.interface();
  const auto reply = bus->registerService(kService, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    m_registered = true;
    return Outcome::primary;
  }
  m_bus.unregisterObject(kPath);
  if (handover == Handover::none) {
    return Outcome::held;
  }
  const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.torvik.App"),
                                                           QStringLiteral("OpenPanel"));
  const QDBusMessage answer = m_bus.call(call, QDBus::Block, 5000);
  return answer.type() == QDBusMessage::ReplyMessage ? Outcome::forwarded : Outcome::failed;
}

void SingleInstance::OpenPanel() {
  if (onOpenPanel) {
    // Answer the caller first; the panel opens on the next turn of the loop.
    auto action = onOpenPanel;
    QTimer::singleShot(0, this, [action] { action(); });
  }
}

} // namespace torvik
