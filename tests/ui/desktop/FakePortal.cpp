// A helper of the desktop test: the desktop portal's appearance setting on the session bus, so
// that the real application can be seen in the dark scheme the way a dark desktop asks for it.
//
//   torvik-fake-portal <color-scheme>     (0 no preference, 1 dark, 2 light)
//
// Serves org.freedesktop.portal.Settings (ReadOne and the older Read) on
// /org/freedesktop/portal/desktop under the name org.freedesktop.portal.Desktop until killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <cstdio>

namespace {

class Settings final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
  explicit Settings(uint scheme) : m_scheme(scheme) {}

public Q_SLOTS:
  QDBusVariant ReadOne(const QString& group, const QString& key) { return value(group, key); }
  QDBusVariant Read(const QString& group, const QString& key) {
    // The older method wraps the value in a second variant.
    return QDBusVariant(QVariant::fromValue(value(group, key)));
  }

private:
  QDBusVariant value(const QString& group, const QString& key) const {
    if (group == QStringLiteral("org.freedesktop.appearance") && key == QStringLiteral("color-scheme")) {
      return QDBusVariant(QVariant::fromValue(m_scheme));
    }
    return QDBusVariant(QVariant());
  }

  uint m_scheme;
};

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bool ok = false;
  const uint scheme = argc == 2 ? QString::fromLocal8Bit(argv[1]).toUInt(&ok) : 0;
  if (!ok || scheme > 2) {
    std::fputs("usage: torvik-fake-portal <0|1|2>\n", stderr);
    return 2;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  Settings settings(scheme);
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fputs("torvik-fake-portal: cannot serve the portal on the session bus\n", stderr);
    return 1;
  }
  return QCoreApplication::exec();
}

#include "FakePortal.moc"
