#pragma once

#include "ui/panel/CompanionFocus.h"
#include "ui/panel/PanelPlacement.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QPropertyAnimation;
class QQuickItem;

namespace torvik {

/// The frameless window that holds the panel.
///
/// It opens by the tray icon (or at the top right of the screen under the pointer when the tray
/// says nothing of its place), fades in, and closes on Escape, when another window takes the focus
/// (a window transient for it, the detail card, does not count), when the window system ends one
/// of its popup windows (on Wayland, the sign of a press outside torvik's windows), or when asked,
/// with a short fade out; its popup windows close with it. The panel's view is built anew at every
/// opening and thrown away once the window is off screen. An opening during the fade out ends that
/// closing at once (the old view closes as usual) and wins: the stale fade's end neither hides the
/// window nor throws its new view away.
///
/// A key press that no item of the view took, because the keyboard is in no item of the view (a
/// window beside it that hands its key presses on, the card), goes to `onUnhandledKey`. Tab walks
/// on into the companion window's controls (see `CompanionFocus`). An arrow the panel used there
/// moved its selection, which the card follows: the keyboard comes back to the view's list (its
/// `takeKeyboardToList`) once the new selection is drawn, rather than stay on a control of the
/// card that now acts on another server. A card that hides with the keyboard hands it back to the
/// view (its `takeKeyboardBackFromCard`), which places it once what hid the card is drawn, and only
/// then activates the window, which says where the keyboard is. Control-F on the card opens the
/// search, and the keyboard comes back to its field. Closing sets the view's `closing`: a keyboard
/// a menu lets go then stays let go.
class PanelWindow final : public QObject {
  Q_OBJECT

public:
  /// Builds the panel's root view for one opening, parented to the given item; null for none.
  using ContentFactory = std::function<QQuickItem*(QQuickItem* parent)>;

  explicit PanelWindow(ContentFactory makeContent, QObject* parent = nullptr);
  ~PanelWindow() override;

  /// Opens the panel, or closes it when it is open.
  void toggle(const std::optional<QRect>& trayIcon);
  /// Opens the panel under the tray icon's rectangle, when known; nothing when it is open.
  void open(const std::optional<QRect>& trayIcon);
  /// Starts closing the panel; nothing when it is not open.
  void close();

  /// The panel is open (true from the opening until closing starts).
  bool isShown() const { return m_isShown; }
  /// The window, which exists for the whole run.
  QQuickWindow* window() const;
  /// The view of the current opening, or null.
  QQuickItem* content() const { return m_content; }

  /// The window beside the panel whose controls Tab walks after the panel's own (the detail card).
  void setCompanion(CompanionFocus::Companion companion) {
    m_companionFocus->setCompanion(std::move(companion));
  }

  /// Gives the keyboard to that control of the window beside the panel (the card's "Yes" of an ask
  /// opened from its notification); false where it cannot take it.
  bool keyboardToCompanion(QQuickItem& control) { return m_isShown && m_companionFocus->enterAt(control); }
  /// Whether the next opening is for the window beside the panel (an ask's card), whose control
  /// then takes the keyboard: the view's list does not take it first, to be heard twice.
  void openForCompanion(bool forCompanion) { m_openingForCompanion = forCompanion; }
  /// Gives the keyboard to the view's list, in the panel's window.
  void keyboardToList();
  /// A key press no item of the view saw; true when it was used.
  std::function<bool(const QKeyEvent&)> onUnhandledKey;

  /// A line shown at the foot of the panel (for example that no tray is available); empty for none.
  /// The view gets it too, as its `windowNote` property, and says it when the panel opens.
  void setNote(const QString& note);
  QString note() const { return m_note; }

  /// The room the window beside the panel (the card) takes, with its gap. Where the compositor
  /// places windows (Wayland), the panel's window holds that room on the panel's left, as much of
  /// it as the screen leaves, so that the card stands beside the panel and on the screen wherever
  /// the compositor puts the window.
  void setCompanionRoom(int room);
  /// Where the panel (with the note under it) stands in its window: at the window's top right.
  QRect panelArea() const;

  static constexpr int kFadeInMs = 180;
  static constexpr int kFadeOutMs = 120;
  /// Height of the note's strip under the panel.
  static constexpr int kNoteHeight = 26;

Q_SIGNALS:
  /// The panel opened or started closing.
  void shownChanged(bool shown);

private:
  class Window;

  void onActiveChanged();
  /// The focus is in the panel's window or in a window transient for it.
  bool focusStaysWithPanel() const;
  /// A popup window of the panel's: a menu in a window of its own, transient for the panel.
  bool isPanelsPopup(const QWindow* window) const;
  /// Closes the panel as the window system ends one of its popup windows.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void finishClose(uint64_t generation);
  /// What fades in and out: the window where the platform can fade windows, else its root item.
  QObject* fadeTarget() const;
  void layoutNote();
  /// Fits the window to the screen it opens on: the panel's height, the card's room, and (where
  /// torvik places windows) its place by the tray icon.
  void fit();
  /// Places the panel and its note at the window's top right, whatever size the window has.
  void placeViews();
  /// Follows every screen's changes, fitting an open panel again.
  void watchScreens();
  void screenChanged();
  /// The card hid with the keyboard: the view places it, after the changes that hid the card, and
  /// activates the window then; false when there is no view to do so. Meanwhile the window's
  /// elements are not heard taking the keyboard (a window activated early would say the control it
  /// had), until the view says it placed it (its `keyboardPlaced`).
  bool keyboardBackFromCard();
  Q_SLOT void keyboardPlaced();
  /// The window beside the panel (the card) shows.
  bool companionShown() const;
  /// A key pressed in the panel closed the card: the view says where the keyboard is.
  void cardClosedByKey();

  /// A key press in the window, before and after its views: true when used.
  bool keyBeforeViews(const QKeyEvent& event);
  bool keyAfterViews(const QKeyEvent& event);

  ContentFactory m_makeContent;
  std::unique_ptr<Window> m_window;
  CompanionFocus* m_companionFocus = nullptr;
  QPointer<QQuickItem> m_content;
  QPointer<QQuickItem> m_noteItem;
  QString m_note;
  /// The panel's height above the note: lower than designed on a low screen.
  int m_panelHeight = PanelPlacement::kPanelSize.height();
  /// The tray icon's place at the last opening.
  std::optional<QRect> m_trayIcon;
  /// The card's room asked for, and the room the window holds now.
  int m_companionRoom = 0;
  int m_room = 0;
  QPropertyAnimation* m_fade = nullptr;
  QPropertyAnimation* m_slide = nullptr;
  bool m_isShown = false;
  bool m_wasActive = false;
  bool m_openingForCompanion = false;
  uint64_t m_generation = 0;
};

} // namespace torvik
