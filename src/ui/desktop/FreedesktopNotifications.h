#pragma once

#include "exchange/DesktopNotifications.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QDBusPendingCallWatcher;

namespace torvik {

/// Agents' asks as desktop notifications, through the freedesktop notification service
/// (org.freedesktop.Notifications) on the session bus.
///
/// Each notification has a default action; clicking it runs the notification's click action.
/// Notification servers may read markup in the body, so the body is escaped; the summary is plain
/// text by the protocol. Signals are taken only from the service that owns the well-known name,
/// and only for notifications this object posted.
class FreedesktopNotifications final : public QObject, public DesktopNotifications {
  Q_OBJECT

public:
  explicit FreedesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);
  ~FreedesktopNotifications() override;

  /// Shows the notification; a second post with the same id replaces the first.
  void post(const Notification& notification, std::function<void()> onClick) override;
  /// Takes these notifications away; unknown ids are ignored.
  void remove(const std::vector<std::string>& ids) override;

  /// The id the server gave a notification; 0 when none is known (yet).
  uint notificationID(const std::string& id) const;

  static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
  static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

private Q_SLOTS:
  void onActionInvoked(uint id, const QString& actionKey);
  void onClosed(uint id, uint reason);

private:
  struct Posted {
    uint id = 0;                   ///< the server's id; 0 while the reply is outstanding
    std::function<void()> onClick; ///< what a click on it does
    bool removed = false;          ///< taken away before the server answered
  };
  void onPosted(const std::string& id, QDBusPendingCallWatcher* call);
  void closeNotification(uint id);

  QDBusConnection m_bus;
  std::map<std::string, Posted> m_posted;
};

} // namespace torvik
