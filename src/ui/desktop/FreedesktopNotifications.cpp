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
  // name to its current owner for the match. Each slot also takes the signal itself, whose sender
  // is the server's unique name.
  m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString, QDBusMessage)));
  m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint, QDBusMessage)));
  m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(onActivationToken(uint, QString, QDBusMessage)));
  // A server that leaves (a desktop restarts its own on a reload) takes its notifications with
  // it, and the next one numbers from 1 again.
  m_serverWatcher.setConnection(m_bus);
  m_serverWatcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
  m_serverWatcher.addWatchedService(kService);
  connect(&m_serverWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& owner) {
            m_posted.ownerChanged(owner.toStdString());
          });
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

void FreedesktopNotifications::post(const Notification& notification, OnClick onClick) {
  const std::string askID = notification.id;
  const std::string& title = notification.title;
  const std::string& body = notification.body;
  const uint replaces = m_posted.posting(askID, std::move(onClick));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  call << QStringLiteral("torvik")                            // app_name
       << replaces                                            // replaces_id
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
  if (reply.isError()) {
    m_posted.failed(askID); // no notification server: the ask still shows in the panel
    return;
  }
  // The answer's sender is the unique name of the server that gave the number.
  const std::string server = reply.reply().service().toStdString();
  if (m_posted.numbered(askID, server, reply.value()) == PostedNotifications::Numbered::close) {
    closeNotification({server, reply.value()});
  }
}

void FreedesktopNotifications::remove(const std::vector<std::string>& ids) {
  for (const std::string& askID : ids) {
    if (const auto shown = m_posted.withdraw(askID)) {
      closeNotification(*shown);
    }
  }
}

void FreedesktopNotifications::closeNotification(const PostedNotifications::Shown& shown) {
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(shown.server), kPath, kInterface,
                                                     QStringLiteral("CloseNotification"));
  call << uint(shown.number);
  m_bus.asyncCall(call);
}

uint FreedesktopNotifications::notificationID(const std::string& id) const {
  return m_posted.number(id);
}

void FreedesktopNotifications::onActionInvoked(uint id,
                                               const QString& actionKey,
                                               const QDBusMessage& signal) {
  if (actionKey != kDefaultAction) {
    return;
  }
  if (auto click = m_posted.clicked(signal.service().toStdString(), id); click && click->onClick) {
    click->onClick(click->activationToken); // a copy: the action may remove this very notification
  }
}

void FreedesktopNotifications::onActivationToken(uint id, const QString& token, const QDBusMessage& signal) {
  m_posted.activationToken(signal.service().toStdString(), id, token.toStdString());
}

void FreedesktopNotifications::onClosed(uint id, uint, const QDBusMessage& signal) {
  m_posted.closed(signal.service().toStdString(), id);
}

} // namespace torvik
