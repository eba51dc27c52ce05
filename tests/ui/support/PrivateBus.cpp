/*
 * Runs a dbus-daemon child as a separate bus and opens client connections to it. The constructor
 * blocks until the daemon has printed its address, which connect then uses; the destructor drops
 * the connections before it stops the daemon.
 */
#include "support/PrivateBus.h"

#include <QDeadlineTimer>

namespace torvik::test {

PrivateBus::PrivateBus() {
  m_daemon.setProgram(QStringLiteral("dbus-daemon"));
  m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
  m_daemon.start();
  if (!m_daemon.waitForStarted(10000)) {
    return;
  }
  // The daemon prints its address once it listens.
  QDeadlineTimer deadline(10000);
  QByteArray line;
  while (!line.contains('\n') && !deadline.hasExpired()) {
    m_daemon.waitForReadyRead(100);
    line += m_daemon.readAllStandardOutput();
  }
  m_address = QString::fromUtf8(line).trimmed();
}

PrivateBus::~PrivateBus() {
  for (const QString& name : m_connections) {
    QDBusConnection::disconnectFromBus(name);
  }
  m_daemon.terminate();
  if (!m_daemon.waitForFinished(10000)) {
    m_daemon.kill();
    m_daemon.waitForFinished(10000);
  }
}

QDBusConnection PrivateBus::connect(const QString& name) {
  // Qt keeps connections by name for the whole process, so this object's address in hex keeps
  // equal names on two live buses apart.
  const QString unique = name + QString::number(reinterpret_cast<quintptr>(this), 16);
  m_connections.append(unique);
  return QDBusConnection::connectToBus(m_address, unique);
}

} // namespace torvik::test
