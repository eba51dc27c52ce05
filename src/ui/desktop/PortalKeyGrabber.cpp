/*
 * Binds one shortcut through a chain of asynchronous D-Bus calls: `grab` looks up the portal's
 * owner, `onPortalFound` creates a session, `bind` asks for the shortcut in it, and `onBound`
 * checks the answer. Each request is answered by a Response signal, which `onResponse` matches
 * through `m_requests` and passes to the next step. `reset` ends an attempt by raising
 * `m_attempt`, so answers that carry an older number cannot touch the current grab. Failures after
 * `grab` has returned true end in `refuse`, which resets before it tells the owner.
 */
#include "ui/desktop/PortalKeyGrabber.h"

#include "ui/desktop/XdgShortcutTrigger.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <algorithm>

namespace torvik {
namespace {

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString kResponse = QStringLiteral("Response");
const QString kActivated = QStringLiteral("Activated");
const QString kClosed = QStringLiteral("Closed");

/// The object path the portal gives a request or session made with this token: the caller's
/// unique name without its ':' and with '_' for '.', then the token.
QString portalObjectPath(const QDBusConnection& bus, const QString& kind, const QString& token) {
  // For the unique name ":1.42", kind "request" and token "torvik_hotkey_1" the result is
  // /org/freedesktop/portal/desktop/request/1_42/torvik_hotkey_1.
  QString sender = bus.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return PortalKeyGrabber::kPath + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') +
         token;
}

/// The session handle of a CreateSession answer: an object path, which some portals send as a
/// string.
QString sessionHandle(const QVariantMap& results) {
  const QVariant handle = results.value(QStringLiteral("session_handle"));
  if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
    return handle.value<QDBusObjectPath>().path();
  }
  if (handle.metaType() == QMetaType::fromType<QString>()) {
    return QDBusObjectPath(handle.toString()).path(); // empty when it is not a valid path
  }
  return {};
}

/// Whether a call failed because nobody serves it: no portal, or a portal without that interface.
bool nobodyServes(const QDBusError& error) {
  switch (error.type()) {
  case QDBusError::ServiceUnknown:
  case QDBusError::UnknownObject:
  case QDBusError::UnknownInterface:
  case QDBusError::UnknownMethod:
    return true;
  default:
    // Matched by its name, since none of the error types above stands for it.
    return error.name() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
  }
}

bool bindsOurShortcut(const QVariantMap& results) {
  const QVariant value = results.value(QStringLiteral("shortcuts"));
  // Qt hands over nested containers as a raw QDBusArgument. Checking its signature first means the
  // cast below only reads an array of id and properties pairs; anything else counts as not bound.
  if (value.metaType() != QMetaType::fromType<QDBusArgument>() ||
      value.value<QDBusArgument>().currentSignature() != QStringLiteral("a(sa{sv})")) {
    return false;
  }
  const auto shortcuts = qdbus_cast<QList<PortalKeyGrabber::Shortcut>>(value);
  return std::any_of(shortcuts.begin(), shortcuts.end(), [](const PortalKeyGrabber::Shortcut& shortcut) {
    return shortcut.id == PortalKeyGrabber::kShortcutID;
  });
}

} // namespace

// The order of the fields gives the D-Bus type (sa{sv}), so it must stay the same here and in the
// reading operator below.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalKeyGrabber::Shortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalKeyGrabber::Shortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

PortalKeyGrabber::PortalKeyGrabber(const QDBusConnection& bus,
                                   std::chrono::milliseconds answerDeadline,
                                   QObject* parent)
    : QObject(parent), m_bus(bus), m_answerDeadline(answerDeadline) {
  // Qt can only marshal a custom type it knows: without both registrations the shortcut list in
  // `bind` could not be sent.
  qDBusRegisterMetaType<Shortcut>();
  qDBusRegisterMetaType<QList<Shortcut>>();
  m_deadline.setSingleShot(true);
  connect(&m_deadline, &QTimer::timeout, this, [this] { refuse(); });
  // A portal that leaves the bus takes our session with it.
  m_portalWatcher.setConnection(m_bus);
  // Reports the name being lost as well as passing to another owner, so a portal that restarts is
  // noticed too.
  m_portalWatcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
  m_portalWatcher.addWatchedService(kService);
  connect(&m_portalWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
          &PortalKeyGrabber::onPortalOwnerChanged);
}

// Closes the session without calling `onRefused`, since `reset` reports nothing.
PortalKeyGrabber::~PortalKeyGrabber() {
  reset();
}

bool PortalKeyGrabber::grab(const PanelShortcut& shortcut) {
  // Has to come first: it raises `m_attempt`, and the callback below captures the new number.
  reset();
  const std::optional<std::string> trigger = xdgShortcutTrigger(shortcut);
  if (!trigger || !m_bus.isConnected()) {
    // Without a bus there is no portal to offer any shortcut; a key it cannot name another would.
    m_refusal = trigger ? GrabRefusal::notOffered : GrabRefusal::taken;
    return false;
  }
  m_active = true;
  m_trigger = QString::fromStdString(*trigger);
  // One deadline covers the whole chain, from the owner lookup to the answer to the binding. Only
  // `onBound` and `reset` stop it.
  m_deadline.start(m_answerDeadline);
  // Everything after this goes to the name's owner of now, and only its signals count.
  const QDBusMessage owner =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                     QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
      << kService;
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(owner), this);
  // The attempt is captured by value, so a reply that arrives after a later `grab` or `release`
  // still carries the old number and is dropped.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, attempt = m_attempt](QDBusPendingCallWatcher* call) { onPortalFound(attempt, call); });
  return true;
}

void PortalKeyGrabber::release() {
  reset();
}

void PortalKeyGrabber::onPortalFound(uint64_t attempt, QDBusPendingCallWatcher* call) {
  call->deleteLater();
  if (attempt != m_attempt) {
    return;
  }
  const QDBusPendingReply<QString> reply = *call;
  if (reply.isError() || reply.value().isEmpty()) {
    refuse(GrabRefusal::notOffered); // no portal on this desktop
    return;
  }
  m_portal = reply.value();
  // The request token is kept because `send` derives the path to listen on from it. The session
  // gets a token of its own: in a first grab these are torvik_hotkey_1 and torvik_hotkey_2, and
  // the binding then uses torvik_hotkey_3.
  const QString requestToken = token();
  QDBusMessage create =
      QDBusMessage::createMethodCall(m_portal, kPath, kInterface, QStringLiteral("CreateSession"));
  create << QVariantMap{{QStringLiteral("handle_token"), requestToken},
                        {QStringLiteral("session_handle_token"), token()}};
  send(Step::createSession, requestToken, create);
}

void PortalKeyGrabber::send(Step step, const QString& token, const QDBusMessage& call) {
  // The answer may come before the call's reply: listen on the path the request will have first.
  const QString path = portalObjectPath(m_bus, QStringLiteral("request"), token);
  m_bus.connect(m_portal, path, kRequestInterface, kResponse, this, SLOT(onResponse(QDBusMessage)));
  // The entry keeps its own attempt and portal name, because `reset` clears `m_portal` while a
  // session request may still be waiting for its answer.
  m_requests[path] = Request{m_attempt, step, m_portal};
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
  connect(
      watcher, &QDBusPendingCallWatcher::finished, this,
      [this, attempt = m_attempt, path](QDBusPendingCallWatcher* reply) { onSent(attempt, path, reply); });
}

void PortalKeyGrabber::onSent(uint64_t attempt, QString path, QDBusPendingCallWatcher* call) {
  call->deleteLater();
  const QDBusPendingReply<QDBusObjectPath> reply = *call;
  // May find nothing: when the Response signal overtook this reply, `onResponse` has already
  // removed the entry, and there is nothing left to move to another path.
  const auto found = m_requests.find(path);
  if (reply.isError()) {
    forget(path);
    // A failed call of an earlier attempt is only cleaned up; refusing here would end the grab
    // that replaced it.
    if (attempt == m_attempt) {
      refuse(nobodyServes(reply.error()) ? GrabRefusal::notOffered : GrabRefusal::taken);
    }
    return;
  }
  // Older portals ignore the token and name the request themselves.
  const QString named = reply.value().path();
  if (found != m_requests.end() && !named.isEmpty() && named != path) {
    // Copied, since `forget` erases the entry that `found` points to.
    const Request request = found->second;
    forget(path);
    m_bus.connect(request.portal, named, kRequestInterface, kResponse, this, SLOT(onResponse(QDBusMessage)));
    m_requests[named] = request;
  }
}

void PortalKeyGrabber::forget(const QString& path) {
  const auto found = m_requests.find(path);
  if (found == m_requests.end()) {
    return;
  }
  m_bus.disconnect(found->second.portal, path, kRequestInterface, kResponse, this,
                   SLOT(onResponse(QDBusMessage)));
  // Erased last: `path` may be a reference to this entry's own key, as when `reset` calls, and is
  // gone afterwards.
  m_requests.erase(found);
}

void PortalKeyGrabber::onResponse(const QDBusMessage& message) {
  const auto found = m_requests.find(message.path());
  if (found == m_requests.end() || message.service() != found->second.portal) {
    return;
  }
  // Copied before `forget` erases the entry. Each request is answered once, so its path is no
  // longer listened on from here.
  const Request request = found->second;
  forget(message.path());
  const bool wellFormed = message.signature() == QStringLiteral("ua{sv}");
  // A malformed answer is treated as code 2, so it ends in the same refusal as a portal that
  // failed.
  const uint response = wellFormed ? message.arguments().at(0).toUInt() : 2;
  const QVariantMap results = wellFormed ? qdbus_cast<QVariantMap>(message.arguments().at(1)) : QVariantMap();
  // Checked before the response code, so that a late refusal of an old request does not refuse the
  // current grab.
  if (request.attempt != m_attempt) {
    // Given up before the portal answered: a session it made for us anyway is not wanted.
    if (request.step == Step::createSession && response == 0 && !sessionHandle(results).isEmpty()) {
      closeSession(request.portal, sessionHandle(results));
    }
    return;
  }
  if (response != 0) {
    refuse(); // 1: the user said no, 2: the portal could not
    return;
  }
  if (request.step == Step::createSession) {
    bind(results);
  } else {
    onBound(results);
  }
}

void PortalKeyGrabber::bind(const QVariantMap& created) {
  m_session = sessionHandle(created);
  if (m_session.isEmpty()) {
    refuse();
    return;
  }
  // Done before the binding is sent, so a session closed while the user is still being asked is
  // noticed.
  watchSession(true);
  const QString requestToken = token();
  const Shortcut shortcut{kShortcutID,
                          {{QStringLiteral("description"), QStringLiteral("Open or close the torvik panel")},
                           {QStringLiteral("preferred_trigger"), m_trigger}}};
  QDBusMessage call =
      QDBusMessage::createMethodCall(m_portal, kPath, kInterface, QStringLiteral("BindShortcuts"));
  call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(QList<Shortcut>{shortcut})
       << QString() // no parent window
       << QVariantMap{{QStringLiteral("handle_token"), requestToken}};
  // Goes out under the same attempt as the session request, so its answer passes the check in
  // `onResponse` and reaches `onBound`.
  send(Step::bindShortcuts, requestToken, call);
}

void PortalKeyGrabber::onBound(const QVariantMap& results) {
  if (!bindsOurShortcut(results)) {
    refuse(); // the user or the desktop left it out
    return;
  }
  // The shortcut is now held: `m_active` and `m_session` stay set until `reset`, and without this
  // stop the deadline would refuse a working grab.
  m_deadline.stop();
}

void PortalKeyGrabber::onActivated(const QDBusMessage& message) {
  // The signature test also guards the access below: "os" at the start means that at least a
  // session path and a shortcut id are there.
  if (!m_active || m_session.isEmpty() || message.service() != m_portal ||
      !message.signature().startsWith(QStringLiteral("os"))) {
    return;
  }
  const QList<QVariant> arguments = message.arguments();
  // The signal comes from the portal's common object path, not from the session's, so the session
  // and the id in it decide whether the press is ours.
  if (arguments.at(0).value<QDBusObjectPath>().path() != m_session ||
      arguments.at(1).toString() != kShortcutID) {
    return;
  }
  if (onPressed) {
    onPressed();
  }
}

void PortalKeyGrabber::onSessionClosed(const QDBusMessage& message) {
  if (m_active && message.service() == m_portal && message.path() == m_session) {
    refuse();
  }
}

void PortalKeyGrabber::onPortalOwnerChanged(const QString&, const QString&, const QString& newOwner) {
  // While the owner is still being looked up `m_portal` is empty and there is nothing to compare.
  // Later any other owner ends the grab: with `m_portal` at ":1.42", both an empty new owner and
  // ":1.57" refuse it.
  if (m_active && !m_portal.isEmpty() && newOwner != m_portal) {
    refuse();
  }
}

// Disconnecting must name the same portal and session as connecting did, so this has to run before
// `reset` clears them.
void PortalKeyGrabber::watchSession(bool watch) {
  const char* activated = SLOT(onActivated(QDBusMessage));
  const char* closed = SLOT(onSessionClosed(QDBusMessage));
  if (watch) {
    m_bus.connect(m_portal, kPath, kInterface, kActivated, this, activated);
    m_bus.connect(m_portal, m_session, kSessionInterface, kClosed, this, closed);
  } else {
    m_bus.disconnect(m_portal, kPath, kInterface, kActivated, this, activated);
    m_bus.disconnect(m_portal, m_session, kSessionInterface, kClosed, this, closed);
  }
}

void PortalKeyGrabber::closeSession(const QString& portal, const QString& session) {
  m_bus.send(QDBusMessage::createMethodCall(portal, session, kSessionInterface, QStringLiteral("Close")));
}

// The order matters: `onRefused` comes last, when the state is clean and `refusal` already gives
// the new reason, so a callback that grabs again does not have its new attempt wiped.
void PortalKeyGrabber::refuse(GrabRefusal why) {
  reset();
  m_refusal = why;
  if (onRefused) {
    onRefused();
  }
}

// Works from any state, including when nothing is held, and leaves `m_refusal` alone so that the
// reason can still be read.
void PortalKeyGrabber::reset() {
  // From here on, replies and responses that belong to the attempt just ended are recognised as
  // stale.
  ++m_attempt;
  m_active = false;
  m_deadline.stop();
  if (!m_session.isEmpty()) {
    watchSession(false);
    closeSession(m_portal, m_session);
  }
  // Only a session still being created needs its answer: to be closed when it comes.
  for (auto it = m_requests.begin(); it != m_requests.end();) {
    // Taken before `forget` can erase the current entry; erasing from a std::map leaves iterators
    // to other entries valid.
    const auto next = std::next(it);
    if (it->second.step != Step::createSession) {
      forget(it->first);
    }
    it = next;
  }
  // Cleared only now, because closing the session and ending its signals above need both names.
  m_session.clear();
  m_portal.clear();
  m_trigger.clear();
}

QString PortalKeyGrabber::token() {
  // The counter is not set back by `reset`, so a late answer to an old request cannot share its
  // path with a new one.
  return QStringLiteral("torvik_hotkey_%1").arg(++m_tokens);
}

} // namespace torvik
