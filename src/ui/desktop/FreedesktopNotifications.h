#pragma once

#include "exchange/DesktopNotifications.h"
#include "exchange/PostedNotifications.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace torvik {

/// Agents' asks as desktop notifications, through the freedesktop notification service
/// (org.freedesktop.Notifications) on the session bus.
///
/// Each notification has a default action; clicking it runs the notification's click action, with
/// the activation token the server sends just before (ActivationToken, when it sends one).
/// Notification servers may read markup in the body, so the body is escaped; the summary is plain
/// text by the protocol. Signals are taken only from the service that owns the well-known name,
/// and only for notifications this object posted there: a notification server numbers its
/// notifications itself, from 1 again when it is started again, so a number counts only from the
/// server (the unique bus name) that gave it, and the numbers of one that left are forgotten.
class FreedesktopNotifications final : public QObject, public DesktopNotifications {
  Q_OBJECT

public:
  explicit FreedesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);
  ~FreedesktopNotifications() override;

  /// Shows the notification; a second post with the same id replaces the first.
  void post(const Notification& notification, OnClick onClick) override;
  /// Takes these notifications away; unknown ids are ignored.
  void remove(const std::vector<std::string>& ids) override;

  /// The id the server gave a notification; 0 when none is known (yet).
  uint notificationID(const std::string& id) const;

  static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
  static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

private Q_SLOTS:
  void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& signal);
  void onActivationToken(uint id, const QString& token, const QDBusMessage& signal);
  void onClosed(uint id, uint reason, const QDBusMessage& signal);

private:
  void onPosted(const std::string& id, QDBusPendingCallWatcher* call);
  /// Closes the notification at the server that numbered it, never at another that took the name.
  void closeNotification(const PostedNotifications::Shown& shown);

  QDBusConnection m_bus;
  QDBusServiceWatcher m_serverWatcher;
  PostedNotifications m_posted;
};

} // namespace torvik
