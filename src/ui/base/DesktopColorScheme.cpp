/*
 * Settles on light or dark from two inputs, a value fetched over D-Bus and the application
 * palette, and signals when the outcome changes. The constructor takes the palette's answer at
 * once, then subscribes and sends an asynchronous read. Replies, change signals and palette events
 * all end in `update()`, which recomputes the scheme through `decide()`.
 */
#include "ui/base/DesktopColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>

namespace torvik {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kSchemeKey = QStringLiteral("color-scheme");

/// The number inside a reply value; older portals wrap the value of `Read` in a second variant.
std::optional<uint> unwrapUInt(QVariant value) {
  // Peels at most four wrappers; a value nested deeper fails the conversion below and counts as
  // none.
  for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth) {
    value = value.value<QDBusVariant>().variant();
  }
  bool ok = false;
  const uint number = value.toUInt(&ok);
  // `toUInt` would also parse text, so a string "1" is refused here rather than read as 1.
  if (!ok || value.metaType().id() == QMetaType::QString) {
    return std::nullopt;
  }
  return number;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
  m_scheme = decide(std::nullopt, QGuiApplication::palette());
  if (qApp != nullptr) {
    qApp->installEventFilter(this);
  }
  if (m_bus.isConnected()) {
    // Subscribed before the read is sent, so a change made while the reply is under way is not
    // missed.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(QStringLiteral("ReadOne"));
  }
}

ColorScheme DesktopColorScheme::decide(std::optional<uint> portalValue, const QPalette& palette) {
  // An empty optional equals neither number, so none, 0 and, say, 3 all fall through to the
  // palette.
  if (portalValue == 1u) {
    return ColorScheme::Dark;
  }
  if (portalValue == 2u) {
    return ColorScheme::Light;
  }
  // No portal, or no preference stated there: a dark window colour means a dark desktop.
  return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::Dark : ColorScheme::Light;
}

void DesktopColorScheme::read(const QString& method) {
  auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  message << kGroup << kSchemeKey;
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
    // Deletion waits for the event loop, so the watcher can still hand over its reply on the next
    // line.
    watcher->deleteLater();
    onReply(watcher->reply(), method);
  });
}

void DesktopColorScheme::onReply(const QDBusMessage& reply, const QString& method) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    // Portals before version 2 have only `Read`.
    if (method == QStringLiteral("ReadOne") &&
        reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
      // The retry passes "Read", which fails the test above, so a second error ends here instead
      // of looping.
      read(QStringLiteral("Read"));
    }
    return;
  }
  m_portalValue = unwrapUInt(reply.arguments().constFirst());
  update();
}

void DesktopColorScheme::onSettingChanged(const QString& group,
                                          const QString& key,
                                          const QDBusVariant& value) {
  if (group != kGroup || key != kSchemeKey) {
    return;
  }
  // An unreadable value clears the stored one, handing the choice back to the palette.
  m_portalValue = unwrapUInt(QVariant::fromValue(value));
  update();
}

bool DesktopColorScheme::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
    update();
  }
  return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::update() {
  const ColorScheme scheme = decide(m_portalValue, QGuiApplication::palette());
  if (scheme != m_scheme) {
    // Stored before the signal, so a handler calling `scheme()` gets the new value.
    m_scheme = scheme;
    Q_EMIT schemeChanged();
  }
}

} // namespace torvik
