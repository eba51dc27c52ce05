#pragma once

#include <QPoint>
#include <QQuickWindow>
#include <QTimer>
#include <functional>

class QQmlEngine;

namespace torvik {

class WidgetBridge;

/// One placed widget on the desktop: a small undecorated window kept below normal windows and out
/// of the task bar, moved by dragging, with a rounded backdrop (see-through only where a
/// compositor blends it, its corners cut otherwise). Where the desktop lets no program place or
/// keep down its windows (Wayland) it is a plain window.
class WidgetWindow final : public QQuickWindow {
  Q_OBJECT

public:
  /// `translucent`: a compositor runs, so the corners may simply be see-through.
  WidgetWindow(QQmlEngine& engine, WidgetBridge& bridge, bool translucent);

  /// The widget's view; none when it could not be made.
  QQuickItem* view() const { return m_view; }
  /// The window is activated and the widget takes the keyboard, where a screen reader hears it by
  /// its name and its menu key opens its menu.
  void takeKeyboard();

  /// Called with the window's position once the user has stopped moving it.
  std::function<void(QPoint)> onMoved;

  /// Whether windows can be placed and kept below on this desktop.
  static bool desktopPlacesWindows();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void keepOutOfTheWay();
  void cutCorners();

  QQuickItem* m_view = nullptr;
  QTimer m_settled;
  bool m_shown = false;
};

} // namespace torvik
