#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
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

/// Counts the signals connected to its slot.
class SignalCounter final : public QObject {
  Q_OBJECT

public:
  int received = 0;

public Q_SLOTS:
  void count() { ++received; }
};

} // namespace torvik::test
