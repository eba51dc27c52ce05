/*
 * Plays the desktop's side of D-Bus for tests: a notification server that keeps what it is told,
 * and a global shortcuts portal with its sessions. A portal call returns a request path, and the
 * outcome travels separately as a Response signal on that path. Session and request paths are
 * derived from the caller's bus name and the tokens in its options, so both sides can work them
 * out. The test steers the outcome through the portal's public fields, which are read while a call
 * is handled and so must be set before it.
 */
#include "support/DBusFakes.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <algorithm>

namespace torvik::test {

// A non-zero `replacesId` is handed back and leaves the counter alone; zero takes the next id,
// starting at 1. A replacement is appended like a new one: ids 0, 0, 1 asked for in turn answer 1,
// 2, 1 and leave three entries in `shown`.
uint FakeNotificationServer::Notify(const QString&,
                                    uint replacesId,
                                    const QString&,
                                    const QString& summary,
                                    const QString& body,
                                    const QStringList& actions,
                                    const QVariantMap&,
                                    int) {
  const uint id = replacesId ? replacesId : ++m_next;
  shown.push_back({id, summary, body, actions});
  return id;
}

void FakeNotificationServer::CloseNotification(uint id) {
  closed.push_back(id);
}

// The argument types are registered before the object is exported, since QtDBus needs them to read
// a BindShortcuts call. The service name comes last, so whoever sees the name appear finds the
// interface already there.
FakeGlobalShortcutsPortal::FakeGlobalShortcutsPortal(QDBusConnection bus, bool offersShortcuts)
    : m_bus(std::move(bus)), m_sessions(new FakePortalSession(this)) {
  qDBusRegisterMetaType<PortalKeyGrabber::Shortcut>();
  qDBusRegisterMetaType<QList<PortalKeyGrabber::Shortcut>>();
  if (offersShortcuts) {
    m_bus.registerObject(PortalKeyGrabber::kPath, this, QDBusConnection::ExportAllSlots);
  }
  m_bus.registerService(PortalKeyGrabber::kService);
}

QString
FakeGlobalShortcutsPortal::objectPath(const QString& kind, const QString& caller, const QString& token) {
  // A unique bus name becomes one path element: ":1.42" loses its colon and turns into "1_42", as
  // a dot may not stand in an object path.
  QString sender = caller.mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return PortalKeyGrabber::kPath + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') +
         token;
}

QDBusObjectPath FakeGlobalShortcutsPortal::CreateSession(const QVariantMap& options) {
  const QString caller = message().service();
  const QString request =
      objectPath(QStringLiteral("request"), caller, options.value(QStringLiteral("handle_token")).toString());
  const QString session = objectPath(QStringLiteral("session"), caller,
                                     options.value(QStringLiteral("session_handle_token")).toString());
  // A held request leaves no trace in `events` or `lastSession`, and its session path is not
  // exported until it is answered.
  if (!answerCreate) {
    m_held.emplace_back(request, session);
    return QDBusObjectPath(request);
  }
  if (createResponse == 0) {
    m_bus.registerObject(session, m_sessions, QDBusConnection::ExportAllSlots);
    events.append(QStringLiteral("create ") + session);
    lastSession = session;
  }
  // Sent before the method's reply: the caller must already listen.
  respond(request, createResponse,
          createResponse == 0 ? QVariantMap{{QStringLiteral("session_handle"), session}} : QVariantMap());
  return QDBusObjectPath(request);
}

QDBusObjectPath FakeGlobalShortcutsPortal::BindShortcuts(const QDBusObjectPath& session,
                                                         const QList<PortalKeyGrabber::Shortcut>& shortcuts,
                                                         const QString&,
                                                         const QVariantMap& options) {
  const QString request = objectPath(QStringLiteral("request"), message().service(),
                                     options.value(QStringLiteral("handle_token")).toString());
  // With `boundIDs` unset, each asked shortcut is reported bound. With it set to b and c while a
  // and b are asked for, the answer holds b with a trigger and c without properties; `events`
  // still lists a and b.
  QList<PortalKeyGrabber::Shortcut> bound;
  for (const PortalKeyGrabber::Shortcut& shortcut : shortcuts) {
    events.append(QStringLiteral("bind %1 %2 %3")
                      .arg(session.path(), shortcut.id,
                           shortcut.properties.value(QStringLiteral("preferred_trigger")).toString()));
    descriptions.insert(shortcut.id, shortcut.properties.value(QStringLiteral("description")));
    if (!boundIDs || boundIDs->contains(shortcut.id)) {
      bound.append({shortcut.id, {{QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+M")}}});
    }
  }
  if (boundIDs) {
    for (const QString& id : *boundIDs) {
      if (std::none_of(bound.begin(), bound.end(), [&](const auto& shortcut) { return shortcut.id == id; })) {
        bound.append({id, {}});
      }
    }
  }
  // A non-zero `bindResponse` sends empty results, though the shortcuts asked for are already
  // recorded.
  respond(request, bindResponse,
          bindResponse == 0 ? QVariantMap{{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}}
                            : QVariantMap());
  return QDBusObjectPath(request);
}

// Works from the stored paths because no D-Bus call is being handled here, so `message()` could
// not supply the caller. `createResponse` is not consulted.
void FakeGlobalShortcutsPortal::answerHeldSessions() {
  for (const auto& [request, session] : m_held) {
    m_bus.registerObject(session, m_sessions, QDBusConnection::ExportAllSlots);
    events.append(QStringLiteral("create ") + session);
    lastSession = session;
    respond(request, 0, {{QStringLiteral("session_handle"), session}});
  }
  m_held.clear();
}

void FakeGlobalShortcutsPortal::activate(const QString& session, const QString& id) {
  m_bus.send(QDBusMessage::createSignal(PortalKeyGrabber::kPath, PortalKeyGrabber::kInterface,
                                        QStringLiteral("Activated"))
             << QVariant::fromValue(QDBusObjectPath(session)) << id << quint64(1) << QVariantMap());
}

// The path is withdrawn before the signal goes out, so a Close call sent in reply no longer
// reaches the session object and adds no "close" event.
void FakeGlobalShortcutsPortal::closeSessionItself(const QString& session) {
  m_bus.unregisterObject(session);
  m_bus.send(QDBusMessage::createSignal(session, QStringLiteral("org.freedesktop.portal.Session"),
                                        QStringLiteral("Closed"))
             << QVariantMap());
}

void FakeGlobalShortcutsPortal::respond(const QString& request, uint response, const QVariantMap& results) {
  m_bus.send(QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                        QStringLiteral("Response"))
             << response << results);
}

void FakeGlobalShortcutsPortal::sessionClosed(const QString& session) {
  events.append(QStringLiteral("close ") + session);
}

// One object serves every session, so the path the call was sent to is what tells them apart.
void FakePortalSession::Close() {
  m_portal->sessionClosed(message().path());
}

} // namespace torvik::test
