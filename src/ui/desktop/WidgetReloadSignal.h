#pragma once

#include "exchange/WidgetReloader.h"

#include <QDBusConnection>
#include <QString>

namespace torvik {

/// Asks the desktop widgets to read their snapshot again: a D-Bus signal on the session bus that
/// `torvik-widgets` listens for. Sending it when no widget runs costs nothing.
class WidgetReloadSignal final : public WidgetReloader {
public:
  explicit WidgetReloadSignal(const QDBusConnection& bus);

  void reloadAllTimelines() override { send(); }
  /// Sends the signal; false when the bus is not connected.
  bool send();

  static inline const QString kPath = QStringLiteral("/org/torvik/Widgets");
  static inline const QString kInterface = QStringLiteral("org.torvik.Widgets");
  static inline const QString kName = QStringLiteral("ReloadAllTimelines");

private:
  QDBusConnection m_bus;
};

} // namespace torvik
