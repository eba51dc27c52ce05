#pragma once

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
/// Each ask gets one notification with a default action; clicking it calls `open` with the
/// ask's server name. Notification servers may read markup in the body, so the body is escaped;
/// the summary is plain text by the protocol. Signals are taken only from the service that owns
/// the well-known name, and only for notifications this object posted.
class DesktopNotifications final : public QObject {
  Q_OBJECT

public:
  explicit DesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);
  ~DesktopNotifications() override;

  /// Shows a notification for one ask; a second post for the same ask replaces the first.
  void post(const std::string& askID,
            const std::string& title,
            const std::string& body,
            const std::string& server);
  /// Takes the notifications of these asks away (answered, expired or gone).
  void remove(const std::vector<std::string>& askIDs);

  /// Called with the ask's server name when the user clicks its notification.
  std::function<void(const std::string& server)> open;

  /// The notification id the server gave an ask's notification; 0 when none is known (yet).
  uint notificationID(const std::string& askID) const;

  static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
  static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

private Q_SLOTS:
  void onActionInvoked(uint id, const QString& actionKey);
  void onClosed(uint id, uint reason);

private:
  struct Posted {
    uint id = 0;          ///< the server's id; 0 while the reply is outstanding
    std::string server;   ///< the ask's server name
    bool removed = false; ///< taken away before the server answered
  };
  void onPosted(const std::string& askID, QDBusPendingCallWatcher* call);
  void closeNotification(uint id);

  QDBusConnection m_bus;
  std::map<std::string, Posted> m_posted;
};

} // namespace torvik
