#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QQuickWindow>
#include <QRect>
#include <QtQml/qqmlregistration.h>

namespace torvik {

/// A window of its own for a menu, above every other window: for a view whose own window is too
/// small to hold its menu (a desktop widget's), where the menu would be cut by that window's edges.
/// It is a tool window outside the window manager's hands (on X11), not a popup window, which Qt
/// would leave out of what a screen reader finds of the application.
///
/// `showAt` puts it on the screen with its corner at a point, growing away from it and kept inside
/// the screen's usable area, and gives it the keyboard; it keeps that corner while it changes
/// size. It takes every press of the pointer while it is shown and says `dismissed` when one lands
/// outside it (save the second click of the double click that opened it) or when the keyboard goes
/// to another window, as the desktop's menus close then.
class MenuWindow : public QQuickWindow {
  Q_OBJECT
  QML_ELEMENT
  /// The width of the usable area of the screen it opens on: the widest its menu may be.
  Q_PROPERTY(int roomWidth READ roomWidth NOTIFY roomWidthChanged)

public:
  explicit MenuWindow(QWindow* parent = nullptr);

  /// Where the top left corner of a window of `size` stands when it opens at `corner` on a screen
  /// whose usable area is `area`: one point right of and below the corner, so that nothing of it
  /// lies under a pointer there; left of or above it where the area ends first; inside the area.
  static QPoint placed(QPoint corner, QSize size, const QRect& area);

  int roomWidth() const { return m_area.width(); }

  /// Shows the window at `corner`, a point of the desktop, as `placed` places it on the screen that
  /// holds the point, raised and with the keyboard.
  Q_INVOKABLE void showAt(QPointF corner);

Q_SIGNALS:
  void roomWidthChanged();
  /// A press outside the window, or the keyboard gone to another window.
  void dismissed();

protected:
  void exposeEvent(QExposeEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  /// Takes a press outside the window, before the window's own handlers (its popups' overlay
  /// among them) see it.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  /// Whether a press at `point` of the desktop is the second click of the opening double click.
  bool belongsToOpening(QPoint point) const;

  /// Watches the presses while the window is shown.
  void watchPresses(bool watch);

  QPoint m_corner;
  QRect m_area;
  QElapsedTimer m_shown;
  bool m_grabbing = false;
  bool m_hadFocus = false;
};

} // namespace torvik
