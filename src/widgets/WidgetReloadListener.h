#pragma once

#include <QDBusConnection>
#include <QObject>
#include <functional>

namespace torvik {

/// Hears the application's reload signal on the session bus: the only word torvik-widgets takes
/// from it. Anyone on the bus may send the signal; all it does is make the widgets read the file.
class WidgetReloadListener final : public QObject {
  Q_OBJECT

public:
  WidgetReloadListener(const QDBusConnection& bus, std::function<void()> onReload, QObject* parent = nullptr);
  ~WidgetReloadListener() override;

  /// False without a session bus: the widgets then rely on their timeline's own dates.
  bool isListening() const { return m_listening; }

private Q_SLOTS:
  void onSignal();

private:
  QDBusConnection m_bus;
  std::function<void()> m_onReload;
  bool m_listening = false;
};

} // namespace torvik
