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
///
/// A sub-menu's window (`showBeside`) lies beside its menu instead, takes no press outside it (its
/// menu's items stay in reach of the pointer, and its menu closes on a press elsewhere), and says
/// `steppedBack` on Escape or Left, which lead back to its menu.
///
/// On Wayland it may also be a see-through popup laid over a window (`showOver`), holding a menu
/// of that window while it is open, so that the compositor says when a press lands outside the
/// application's windows (see `MenuOverlay`).
class MenuWindow : public QQuickWindow {
  Q_OBJECT
  QML_ELEMENT
  /// The widest its menu may be: the width of the usable area of the screen it opens on, or beside
  /// a menu the room on the side it takes.
  Q_PROPERTY(int roomWidth READ roomWidth NOTIFY roomWidthChanged)
  /// The width its menu asks for with room enough: beside a menu, it decides the side.
  Q_PROPERTY(qreal wantedWidth READ wantedWidth WRITE setWantedWidth NOTIFY wantedWidthChanged)
  /// Whether it takes every press of the pointer while it is up (a menu of its own on X11). A
  /// sub-menu's window does not.
  Q_PROPERTY(bool grabsPointer MEMBER m_grabsPointer NOTIFY grabsPointerChanged)
  /// Laid over a window (`showOver`): where the part it covers begins in that window.
  Q_PROPERTY(QPoint overOffset READ overOffset NOTIFY overOffsetChanged)

public:
  explicit MenuWindow(QWindow* parent = nullptr);

  /// Where the top left corner of a window of `size` stands when it opens at `corner` on a screen
  /// whose usable area is `area`: one point right of and below the corner, so that nothing of it
  /// lies under a pointer there; left of or above it where the area ends first; inside the area.
  static QPoint placed(QPoint corner, QSize size, const QRect& area);

  /// Where the top left corner of a sub-menu's window of `size` stands beside a menu whose box is
  /// `menu`, its top level with `top`, on a screen whose usable area is `area`: right of the menu
  /// where it fits there, else left of it where it fits there, else on the side with more room;
  /// inside the area.
  static QPoint placedBeside(const QRect& menu, int top, QSize size, const QRect& area);
  /// The room beside a menu whose box is `menu` on the side `placedBeside` takes for a window that
  /// wants `width`.
  static int roomBeside(const QRect& menu, int width, const QRect& area);

  int roomWidth() const { return m_room; }
  qreal wantedWidth() const { return m_wanted; }
  void setWantedWidth(qreal width);
  QPoint overOffset() const { return m_overOffset; }

  /// Shows the window at `corner`, a point of the desktop, as `placed` places it on the screen that
  /// holds the point, raised and with the keyboard. `atPointer`: opened by a press of the pointer
  /// there (on Wayland it is then a popup of its parent window).
  Q_INVOKABLE void showAt(QPointF corner, bool atPointer = false);
  /// Shows the window as a see-through popup laid exactly over the part of its parent window its
  /// views stand in (`ViewArea`, the whole window unless set), for a menu that stands in it where
  /// it would stand in that window (`MenuOverlay`): the compositor gives it a
  /// grab, as to any popup the pointer opens, and ends it on a press outside the application's
  /// windows. Its parent must be a window of its own, not a popup (on Wayland a grabbing popup
  /// stands on a window or on another grabbing popup).
  Q_INVOKABLE void showOver();
  /// Shows a sub-menu's window beside its menu, whose box on the desktop is `menu`, its top at
  /// `top`, as `placedBeside` places it on the menu's screen, raised; with the keyboard when
  /// `withKeyboard`, else the keyboard stays with the menu.
  Q_INVOKABLE void showBeside(QRectF menu, qreal top, bool withKeyboard);

Q_SIGNALS:
  void roomWidthChanged();
  void wantedWidthChanged();
  void grabsPointerChanged();
  void overOffsetChanged();
  /// A press outside the window, or the keyboard gone to another window.
  void dismissed();
  /// Escape or Left in a sub-menu's window: back to its menu.
  void steppedBack();
  /// A key pressed while the window is a popup and the keyboard stays with another window of the
  /// application, where the window system leaves it: a key for the menu, which none of its items
  /// can take, as none has the keyboard.
  void strayKey(int key, int modifiers);

protected:
  void exposeEvent(QExposeEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  /// Takes a press outside the window, before the window's own handlers (its popups' overlay
  /// among them) see it: one that comes to it, or to another window of the application. As a
  /// popup, it takes the keys that come to another window of the application too (`strayKey`).
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  static bool onWayland();
  /// Whether a press at `point` of the desktop is the second click of the opening double click.
  bool belongsToOpening(QPoint point) const;

  /// Watches the presses while the window is shown.
  void watchPresses(bool watch);
  /// Takes the usable area of the screen that holds `point`, or of the screen the window's parent
  /// is on.
  void takeArea(QPoint point);
  /// The widest its menu may now be.
  void setRoom(int room);
  /// Puts the window where its way of opening places it, at its size now.
  void place();

  QPoint m_corner;
  /// The box of the menu beside which a sub-menu's window stands; empty for a menu of its own.
  QRect m_besideMenu;
  int m_top = 0;
  QRect m_area;
  int m_room = 0;
  qreal m_wanted = 0;
  bool m_grabsPointer = true;
  /// Shown as a popup of its parent window (opened by the pointer on Wayland).
  bool m_popup = false;
  /// Laid over its parent window, as large as it (`showOver`).
  bool m_over = false;
  QPoint m_overOffset;
  QElapsedTimer m_shown;
  bool m_grabbing = false;
  bool m_hadFocus = false;
};

} // namespace torvik
