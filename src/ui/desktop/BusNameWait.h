#pragma once

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>
#include <memory>

namespace torvik {

/// Waits for a name on the bus to change owner, without running an event loop on the waiting
/// thread: the daemon's NameOwnerChanged signals reach a receiver on a thread of its own, which
/// wakes the waiter. Start-up uses it before the application's loop runs.
class BusNameWait final {
public:
  /// Watches the name from now on: a change after this returns wakes `waitForChange`, also one
  /// that happens before it is called.
  BusNameWait(const QDBusConnection& bus, const QString& name);
  ~BusNameWait();
  BusNameWait(const BusNameWait&) = delete;
  BusNameWait& operator=(const BusNameWait&) = delete;

  /// Blocks until the name changes owner or the deadline passes; false when it passed.
  bool waitForChange(QDeadlineTimer deadline);

private:
  class Receiver;

  QDBusConnection m_bus;
  QString m_name;
  QThread m_thread;
  std::unique_ptr<Receiver> m_receiver;
};

/// The receiver of the daemon's signal, on the wait's thread.
class BusNameWait::Receiver final : public QObject {
  Q_OBJECT

public:
  QSemaphore changes;

public Q_SLOTS:
  void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
};

} // namespace torvik
