/*
 * Claims a bus name for one process and passes the requests of later ones on to it. claim()
 * exports the object, tries for the name and, failing that, withdraws the object and calls the
 * holder. There the slots run the callbacks on a later turn of the loop. A request that arrives
 * while its callback is unset is dropped, though the caller still gets a reply.
 */
#include "widgets/WidgetsInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

namespace torvik {

WidgetsInstance::WidgetsInstance(const QDBusConnection& bus, bool demo, QObject* parent)
    : QObject(parent), m_bus(bus), m_service(demo ? QStringLiteral("org.torvik.Widgets.Demo")
                                                  : QStringLiteral("org.torvik.Widgets.Host")) {}

WidgetsInstance::~WidgetsInstance() {
  // Only the holder has something left to withdraw; claim() has already taken the object back
  // otherwise.
  if (m_registered) {
    m_bus.unregisterObject(kPath);
    m_bus.unregisterService(m_service);
  }
}

WidgetsInstance::Outcome WidgetsInstance::claim(const QString& kind, const QString& family) {
  if (!m_bus.isConnected()) {
    return Outcome::noBus;
  }
  // The object is there before the name, so a caller that sees the name finds it.
  m_bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
  const auto reply = m_bus.interface()->registerService(m_service, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    m_registered = true;
    return Outcome::primary;
  }
  m_bus.unregisterObject(kPath);
  QDBusMessage call = QDBusMessage::createMethodCall(
      m_service, kPath, kInterface, kind.isEmpty() ? QStringLiteral("ShowGallery") : QStringLiteral("Place"));
  if (!kind.isEmpty()) {
    call << kind << family;
  }
  // Waits five seconds at most; an error reply or a timeout counts as failed.
  const QDBusMessage answer = m_bus.call(call, QDBus::Block, 5000);
  return answer.type() == QDBusMessage::ReplyMessage ? Outcome::forwarded : Outcome::failed;
}

void WidgetsInstance::Place(const QString& kind, const QString& family) {
  if (onPlace) {
    // Answer the caller first; the widget is placed on the next turn of the loop.
    QTimer::singleShot(0, this, [this, kind, family] { onPlace(kind, family); });
  }
}

void WidgetsInstance::ShowGallery() {
  if (onShowGallery) {
    QTimer::singleShot(0, this, [this] { onShowGallery(); });
  }
}

} // namespace torvik
