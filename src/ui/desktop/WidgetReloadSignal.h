#pragma once

#include "exchange/WidgetReloader.h"
#include "model/AppGroup.h"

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

  static inline const QString kPath = QString::fromLatin1(AppGroup::kReloadSignalPath);
  static inline const QString kInterface = QString::fromLatin1(AppGroup::kReloadSignalInterface);
  static inline const QString kName = QString::fromLatin1(AppGroup::kReloadSignalName);

private:
  QDBusConnection m_bus;
};

} // namespace torvik
