// A helper of the Wayland desktop test: a tray host as Wayland desktops offer one, the
// StatusNotifierWatcher on the session bus, so that the real application puts its icon there and
// the test can click it and use its menu over the bus, as the desktop's panel would.
//
//   torvik-fake-tray-host
//
// Serves org.kde.StatusNotifierWatcher on /StatusNotifierWatcher, with a host registered, until
// killed. The items registered are listed in its RegisteredStatusNotifierItems property.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <cstdio>

namespace {

class Watcher final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
  QStringList items() const { return m_items; }
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }

public Q_SLOTS:
  void RegisterStatusNotifierItem(const QString& service) {
    // An item names its bus name, or only its path on the caller's connection.
    const QString item = service.startsWith(QLatin1Char('/')) ? message().service() + service : service;
    if (!m_items.contains(item)) {
      m_items.append(item);
      Q_EMIT StatusNotifierItemRegistered(item);
    }
  }
  void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierItemUnregistered(const QString& service);
  void StatusNotifierHostRegistered();

private:
  QStringList m_items;
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Watcher watcher;
  if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties) ||
      !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
    std::fputs("torvik-fake-tray-host: cannot serve the watcher on the session bus\n", stderr);
    return 1;
  }
  return QCoreApplication::exec();
}

#include "FakeTrayHost.moc"
