#include "ui/desktop/FreedesktopNotifications.h"

#include "ui/base/QtText.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <utility>

namespace torvik {
namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

} // namespace

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
  // Only the owner of the service's name may tell us of clicks: the bus resolves the well-known
  // name to its current owner for the match.
  m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
  m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
  m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(onActivationToken(uint, QString)));
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

void FreedesktopNotifications::post(const Notification& notification, OnClick onClick) {
  const std::string askID = notification.id;
  const std::string& title = notification.title;
  const std::string& body = notification.body;
  Posted& posted = m_posted[askID];
  posted.onClick = std::move(onClick);
  posted.removed = false;
  posted.activationToken.clear();
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  call << QStringLiteral("torvik")                            // app_name
       << posted.id                                           // replaces_id
       << QString()                                           // app_icon
       << QtText::text(title)                                 // summary: plain text
       << QtText::text(body).toHtmlEscaped()                  // body: may be read as markup
       << QStringList{kDefaultAction, QStringLiteral("Open")} // actions
       << QVariantMap{{QStringLiteral("category"), QStringLiteral("im.received")},
                      {QStringLiteral("desktop-entry"), QStringLiteral("torvik")}}
       << int(0); // expire: never
  auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, askID](QDBusPendingCallWatcher* finished) { onPosted(askID, finished); });
}

void FreedesktopNotifications::onPosted(const std::string& askID, QDBusPendingCallWatcher* call) {
  call->deleteLater();
  QDBusPendingReply<uint> reply = *call;
  const auto found = m_posted.find(askID);
  if (found == m_posted.end()) {
    return;
  }
  if (reply.isError()) {
    m_posted.erase(found); // no notification server: the ask still shows in the panel
    return;
  }
  found->second.id = reply.value();
  if (found->second.removed) {
    closeNotification(found->second.id);
    m_posted.erase(found);
  }
}

void FreedesktopNotifications::remove(const std::vector<std::string>& ids) {
  for (const std::string& askID : ids) {
    const auto found = m_posted.find(askID);
    if (found == m_posted.end()) {
      continue;
    }
    if (found->second.id == 0) {
      found->second.removed = true; // closed once the server says which id it gave
      continue;
    }
    closeNotification(found->second.id);
    m_posted.erase(found);
  }
}

void FreedesktopNotifications::closeNotification(uint id) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
  call << id;
  m_bus.asyncCall(call);
}

uint FreedesktopNotifications::notificationID(const std::string& id) const {
  const auto found = m_posted.find(id);
  return found == m_posted.end() ? 0 : found->second.id;
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString& actionKey) {
  if (id == 0 || actionKey != kDefaultAction) {
    return;
  }
  for (auto& [askID, posted] : m_posted) {
    if (posted.id == id) {
      // The token belongs to this click alone.
      const std::string token = std::exchange(posted.activationToken, std::string());
      if (posted.onClick) {
        auto onClick = posted.onClick; // the action may remove this very notification
        onClick(token);
      }
      return;
    }
  }
}

void FreedesktopNotifications::onActivationToken(uint id, const QString& token) {
  if (id == 0) {
    return;
  }
  for (auto& [askID, posted] : m_posted) {
    if (posted.id == id) {
      posted.activationToken = token.toStdString();
      return;
    }
  }
}

void FreedesktopNotifications::onClosed(uint id, uint) {
  if (id == 0) {
    return;
  }
  for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
    if (it->second.id == id) {
      m_posted.erase(it);
      return;
    }
  }
}

} // namespace torvik
