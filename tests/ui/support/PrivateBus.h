#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace torvik::test {

/// A session bus of the test's own (a dbus-daemon child), so D-Bus tests never reach the
/// desktop's bus. Each `connect` opens another client connection to it.
class PrivateBus {
public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  /// The bus's address; empty when the daemon could not be started.
  const QString& address() const { return m_address; }
  /// A new connection under a name of its own.
  QDBusConnection connect(const QString& name);

private:
  QProcess m_daemon;
  QString m_address;
  QStringList m_connections;
};

} // namespace torvik::test
