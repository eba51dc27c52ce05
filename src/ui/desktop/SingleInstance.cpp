#include "ui/desktop/SingleInstance.h"

#include "ui/desktop/BusNameWait.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QTimer>

namespace torvik {
namespace {

/// How long a running torvik may take to answer `OpenPanel`: its main loop may be busy.
constexpr std::chrono::milliseconds kAnswerWait{5000};

} // namespace

SingleInstance::SingleInstance(const QDBusConnection& bus,
                               std::chrono::milliseconds releaseWait,
                               QObject* parent)
    : QObject(parent), m_bus(bus), m_releaseWait(releaseWait) {}

SingleInstance::~SingleInstance() {
  release();
}

void SingleInstance::release() {
  if (m_registered) {
    m_registered = false;
    m_bus.unregisterObject(kPath);
    m_bus.unregisterService(kService);
  }
}

bool SingleInstance::ownsName() const {
  const auto owner = m_bus.interface()->serviceOwner(kService);
  return owner.isValid() && owner.value() == m_bus.baseService();
}

bool SingleInstance::askToOpenPanel(const QString& owner, std::chrono::milliseconds timeout) {
  // Asked by its own connection's name: should the name pass to this start meanwhile (it is queued
  // for it), the call must not reach this start itself and be taken for another's answer.
  if (owner.isEmpty() || owner == m_bus.baseService()) {
    return false;
  }
  const QDBusMessage call = QDBusMessage::createMethodCall(owner, kPath, QStringLiteral("org.torvik.App"),
                                                           QStringLiteral("OpenPanel"));
  const QDBusMessage answer = m_bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
  return answer.type() == QDBusMessage::ReplyMessage;
}

SingleInstance::Outcome SingleInstance::claim(Handover handover) {
  if (!m_bus.isConnected()) {
    return Outcome::noBus;
  }
  const QDeadlineTimer deadline(m_releaseWait);
  // Register the object before taking the name, so a caller that sees the name finds the object.
  m_bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
  // Queued behind a holder, this start becomes the owner the moment the holder lets go, with no
  // other start slipping in between.
  const auto reply = m_bus.interface()->registerService(kService, QDBusConnectionInterface::QueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    m_registered = true;
    return Outcome::primary;
  }
  const QString holder = m_bus.interface()->serviceOwner(kService).value();
  if (handover == Handover::openPanel && askToOpenPanel(holder, kAnswerWait)) {
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
    return Outcome::forwarded;
  }
  // The holder did not answer (it may be on its way out), or a demo may not share it: wait for
  // the name to come to this start. A change before the watch began shows in the first look.
  BusNameWait ownerChange(m_bus, kService);
  while (!ownsName()) {
    if (!ownerChange.waitForChange(deadline) && !ownsName()) {
      return giveUp(handover, holder);
    }
  }
  m_registered = true;
  return Outcome::primary;
}

SingleInstance::Outcome SingleInstance::giveUp(Handover handover, const QString& holder) {
  // Leave the queue; should the name have come just now, it is given up again.
  m_bus.unregisterService(kService);
  m_bus.unregisterObject(kPath);
  // Another start took the name as the holder let go of it: that one answers.
  const auto owner = m_bus.interface()->serviceOwner(kService);
  if (handover == Handover::openPanel && owner.isValid() && owner.value() != holder &&
      askToOpenPanel(owner.value(), kAnswerWait)) {
    return Outcome::forwarded;
  }
  return handover == Handover::none ? Outcome::held : Outcome::failed;
}

std::optional<std::string> SingleInstance::refusal(Outcome outcome) const {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_releaseWait).count();
  switch (outcome) {
  case Outcome::held:
    return "torvik is already running in this session; quit it to start the demo.";
  case Outcome::failed:
    return "another torvik runs in this session but did not answer within " + std::to_string(seconds) +
           (seconds == 1 ? " second." : " seconds.");
  case Outcome::primary:
  case Outcome::forwarded:
  case Outcome::noBus:
    break;
  }
  return std::nullopt;
}

void SingleInstance::OpenPanel() {
  if (onOpenPanel) {
    // Answer the caller first; the panel opens on the next turn of the loop.
    auto action = onOpenPanel;
    QTimer::singleShot(0, this, [action] { action(); });
  }
}

} // namespace torvik
