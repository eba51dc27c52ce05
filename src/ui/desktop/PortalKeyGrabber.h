#pragma once

#include "ui/desktop/KeyGrabber.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <map>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace torvik {

/// The shortcut as a global shortcut of the desktop portal (org.freedesktop.portal.
/// GlobalShortcuts), for Wayland desktops, where no program may grab keys itself.
///
/// The portal answers asynchronously (and may first ask the user), so `grab` only starts: it
/// opens a portal session and binds the shortcut there, and reports through `onRefused` when
/// the portal refuses the session or the binding, binds without our shortcut, gives no answer
/// in time, or later closes the session or leaves the bus. Calls go to the portal's unique bus
/// name found at the start, and only that name's signals count. `release` and every new grab
/// close the session held before; a session whose creation was answered only after it was given
/// up is closed when the answer comes. Without a portal, or with one that has no global shortcuts,
/// the refusal says that the desktop offers none.
class PortalKeyGrabber final : public QObject, public KeyGrabber {
  Q_OBJECT

public:
  /// A shortcut as the portal lists it: its id and its properties ("description",
  /// "preferred_trigger", "trigger_description").
  struct Shortcut {
    QString id;
    QVariantMap properties;
  };

  static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
  static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
  static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
  static inline const QString kShortcutID = QStringLiteral("toggle-panel");
  /// Long enough for the user to answer the dialog in which the desktop may confirm the shortcut.
  static constexpr std::chrono::milliseconds kAnswerDeadline = std::chrono::minutes(2);

  explicit PortalKeyGrabber(const QDBusConnection& bus,
                            std::chrono::milliseconds answerDeadline = kAnswerDeadline,
                            QObject* parent = nullptr);
  ~PortalKeyGrabber() override;

  /// Starts binding the shortcut; false at once only for a key the portal cannot name or without
  /// a bus.
  bool grab(const PanelShortcut& shortcut) override;
  /// Closes the session; answers still on their way are dropped.
  void release() override;
  /// Binding again may ask the user again: the session stays while a shortcut is recorded.
  bool keepsGrabWhileRecording() const override { return true; }
  GrabRefusal refusal() const override { return m_refusal; }

private Q_SLOTS:
  void onResponse(const QDBusMessage& message);
  void onActivated(const QDBusMessage& message);
  void onSessionClosed(const QDBusMessage& message);
  void onPortalOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
  enum class Step { createSession, bindShortcuts };
  /// A request whose Response signal is awaited, by its object path.
  struct Request {
    uint64_t attempt; ///< the grab it belongs to
    Step step;
    QString portal; ///< the unique name that answers it
  };

  void onPortalFound(uint64_t attempt, QDBusPendingCallWatcher* call);
  void send(Step step, const QString& token, const QDBusMessage& call);
  void onSent(uint64_t attempt, QString path, QDBusPendingCallWatcher* call);
  void forget(const QString& path);
  void bind(const QVariantMap& created);
  void onBound(const QVariantMap& results);
  void watchSession(bool watch);
  void closeSession(const QString& portal, const QString& session);
  void refuse(GrabRefusal why = GrabRefusal::taken);
  void reset();
  QString token();

  QDBusConnection m_bus;
  std::chrono::milliseconds m_answerDeadline;
  QTimer m_deadline;
  QDBusServiceWatcher m_portalWatcher;
  uint64_t m_attempt = 0; ///< grabs so far: answers for an earlier one are stale
  bool m_active = false;  ///< a grab is under way or held
  QString m_trigger;      ///< the preferred trigger of the current grab
  QString m_portal;       ///< the portal's unique name for the current grab
  QString m_session;      ///< the current session's object path, once created
  GrabRefusal m_refusal = GrabRefusal::taken;
  std::map<QString, Request> m_requests;
  uint64_t m_tokens = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PortalKeyGrabber::Shortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalKeyGrabber::Shortcut& shortcut);

} // namespace torvik
