#pragma once

#include "ui/desktop/PortalKeyGrabber.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <utility>
#include <vector>

namespace torvik::test {

/// A notification server of the test (org.freedesktop.Notifications): records what it is asked
/// to show and to close.
class FakeNotificationServer final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
  struct Shown {
    uint id;
    QString summary;
    QString body;
    QStringList actions;
  };
  std::vector<Shown> shown;
  std::vector<uint> closed;

public Q_SLOTS:
  uint Notify(const QString& appName,
              uint replacesId,
              const QString& appIcon,
              const QString& summary,
              const QString& body,
              const QStringList& actions,
              const QVariantMap& hints,
              int expireTimeout);
  void CloseNotification(uint id);

private:
  uint m_next = 0;
};

class FakePortalSession;

/// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts) of a test:
/// owns org.freedesktop.portal.Desktop on its connection, answers requests the way the test sets
/// it up and records what it was asked in `events`.
class FakeGlobalShortcutsPortal final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")

public:
  /// Serves on the connection; with `offersShortcuts` false it owns the name but has no such
  /// interface, like a portal of a desktop without global shortcuts.
  explicit FakeGlobalShortcutsPortal(QDBusConnection bus, bool offersShortcuts = true);

  uint createResponse = 0;
  uint bindResponse = 0;
  /// When false, CreateSession requests stay unanswered until `answerHeldSessions`.
  bool answerCreate = true;
  /// The ids reported bound; none: the ones asked for.
  std::optional<QStringList> boundIDs;

  /// In order: "create <session>", "bind <session> <id> <preferred trigger>",
  /// "close <session>".
  QStringList events;
  /// The description of each shortcut asked for, by id.
  QVariantMap descriptions;
  /// The session made last.
  QString lastSession;

  /// Some CreateSession requests wait for `answerHeldSessions`.
  bool holdsSessions() const { return !m_held.empty(); }
  /// Answers the held CreateSession requests with success.
  void answerHeldSessions();
  /// Signals a press of the shortcut from this connection.
  void activate(const QString& session, const QString& id);
  /// The portal ends a session by itself.
  void closeSessionItself(const QString& session);

  /// The object path the portal gives a caller's request or session.
  static QString objectPath(const QString& kind, const QString& caller, const QString& token);

public Q_SLOTS:
  QDBusObjectPath CreateSession(const QVariantMap& options);
  QDBusObjectPath BindShortcuts(const QDBusObjectPath& session,
                                const QList<torvik::PortalKeyGrabber::Shortcut>& shortcuts,
                                const QString& parentWindow,
                                const QVariantMap& options);

private:
  friend class FakePortalSession;
  void respond(const QString& request, uint response, const QVariantMap& results);
  void sessionClosed(const QString& session);

  QDBusConnection m_bus;
  FakePortalSession* m_sessions;
  std::vector<std::pair<QString, QString>> m_held; ///< request and session paths
};

/// The sessions of the fake portal (org.freedesktop.portal.Session), one object on every path.
class FakePortalSession final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
  explicit FakePortalSession(FakeGlobalShortcutsPortal* portal) : QObject(portal), m_portal(portal) {}

public Q_SLOTS:
  void Close();

private:
  FakeGlobalShortcutsPortal* m_portal;
};

/// A file manager of the test (org.freedesktop.FileManager1): records the items it is asked to
/// show.
class FakeFileManager final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
  std::vector<QStringList> shown;

public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString& startupId) {
    static_cast<void>(startupId);
    shown.push_back(uris);
  }
};

/// Counts the signals connected to its slot.
class SignalCounter final : public QObject {
  Q_OBJECT

public:
  int received = 0;

public Q_SLOTS:
  void count() { ++received; }
};

} // namespace torvik::test
