#pragma once

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QPointerEvent;
class QQuickWindow;

namespace torvik {

/// Keeps the pointer's presses that the user cannot have meant for what it covers from acting
/// there: what confirms a change (a switch's preview, a warning, an agent's ask) must be read
/// before a press answers it.
///
/// From the moment it shows (it becomes visible, or its window does) until the platform's
/// double-click interval has passed, a press inside it goes nowhere, with the moves and the
/// release that follow it: the second press of a double click whose first press made it show
/// lands there within that time. A press that is the second of a double click whose first press
/// came before it showed goes nowhere too, however late it is handled (press times are the window
/// system's). A press that began before it showed cannot act in it either: its release goes to
/// what took the press, which was not there yet. Keys and a screen reader's actions are no
/// presses and act at once.
class PressGuard : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  /// A press inside it now would go nowhere: it showed less than a double click's time ago.
  Q_PROPERTY(bool guarding READ guarding NOTIFY guardingChanged)

public:
  explicit PressGuard(QQuickItem* parent = nullptr);
  ~PressGuard() override;

  bool guarding() const;

Q_SIGNALS:
  void guardingChanged();

protected:
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void watch(QQuickWindow* window);
  /// Shows or hides it as it and its window are visible now.
  void follow();
  /// Whether a press inside it goes nowhere.
  bool refuses(const QPointerEvent& press) const;

  QPointer<QQuickWindow> m_window;
  QMetaObject::Connection m_windowShown;
  bool m_shown = false;
  /// Since it showed, and the double-click interval then.
  QElapsedTimer m_since;
  int m_interval = 0;
  /// Tells that the interval has passed.
  QTimer m_rest;
  /// The window system's time of the last press its window had, and of the last one before it
  /// showed.
  std::optional<quint64> m_lastPress;
  std::optional<quint64> m_pressBeforeShowing;
  /// A press went nowhere and goes on: what follows it, up to its release, goes nowhere too.
  bool m_swallowing = false;
};

} // namespace torvik
