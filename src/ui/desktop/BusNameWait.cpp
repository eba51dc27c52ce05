#include "ui/desktop/BusNameWait.h"

#include <algorithm>

namespace torvik {
namespace {

const QString kDaemon = QStringLiteral("org.freedesktop.DBus");
const QString kDaemonPath = QStringLiteral("/org/freedesktop/DBus");
const QString kOwnerChanged = QStringLiteral("NameOwnerChanged");

} // namespace

BusNameWait::BusNameWait(const QDBusConnection& bus, const QString& name)
    : m_bus(bus), m_name(name), m_receiver(std::make_unique<Receiver>()) {
  m_receiver->moveToThread(&m_thread);
  m_thread.start();
  // Only this name's changes (the daemon matches its first argument).
  m_bus.connect(kDaemon, kDaemonPath, kDaemon, kOwnerChanged, {m_name}, QString(), m_receiver.get(),
                SLOT(ownerChanged(QString, QString, QString)));
}

BusNameWait::~BusNameWait() {
  m_bus.disconnect(kDaemon, kDaemonPath, kDaemon, kOwnerChanged, {m_name}, QString(), m_receiver.get(),
                   SLOT(ownerChanged(QString, QString, QString)));
  m_thread.quit();
  m_thread.wait();
}

bool BusNameWait::waitForChange(QDeadlineTimer deadline) {
  const int timeout =
      deadline.isForever() ? -1 : static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
  // A change noticed before the wait began counts: the semaphore keeps it.
  const bool changed = m_receiver->changes.tryAcquire(1, timeout);
  // One wake-up is enough for each look the caller takes after it.
  m_receiver->changes.tryAcquire(m_receiver->changes.available());
  return changed;
}

void BusNameWait::Receiver::ownerChanged(const QString&, const QString&, const QString&) {
  changes.release();
}

} // namespace torvik
