#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <functional>

class QKeyEvent;
class QQuickItem;

namespace torvik {

/// Passes the keyboard between the panel's window and a window that stands beside it (the detail
/// card), so that Tab and Shift+Tab walk the controls of both: past the panel's last control into
/// the companion's first, past the companion's last back into the panel's first, and the same the
/// other way round.
///
/// The companion otherwise never takes the focus (it refuses it, Qt::WindowDoesNotAcceptFocus, and
/// its key presses go on to the panel); it accepts it while the keyboard is in it. A companion
/// that hides while it has the keyboard gives it back to the panel. A companion that is a popup of
/// the compositor (on Wayland) can never take the keyboard: Tab then stays in the panel.
class CompanionFocus final : public QObject {
  Q_OBJECT

public:
  /// The companion's window, when it exists.
  using Companion = std::function<QQuickWindow*()>;

  explicit CompanionFocus(QQuickWindow& panel, QObject* parent = nullptr);
  ~CompanionFocus() override;

  void setCompanion(Companion companion) { m_companion = std::move(companion); }
  /// Called when the keyboard comes back from the companion because it hid with it (Escape closed
  /// the card): the panel gives it to the control it should land on. True when the handler then
  /// activates the panel's window itself, once it has placed the keyboard (a window that becomes
  /// active says which control has its keyboard); else the panel is activated at once.
  void setOnHiddenWithKeyboard(std::function<bool()> handler) { m_onHiddenWithKeyboard = std::move(handler); }

  /// Whether the keyboard is in the companion.
  bool companionHasKeyboard() const;
  /// Whether the companion shows.
  bool companionShown() const;
  /// Brings the keyboard back from the companion to the panel's window, where it stays with the
  /// control the panel gave it; nothing when it is not in the companion.
  void takeBack();
  /// Gives the keyboard to that control of the shown companion, as Tab into it would (an ask opened
  /// from its notification, whose "Yes" takes it); false where the companion cannot take it.
  bool enterAt(QQuickItem& control);

  /// A key press in the panel's window, before its views see it: a Tab that leaves the panel's
  /// last control (Shift: its first) for the companion's controls, or an Escape that closes a
  /// menu open in the companion (one layer at a time: the card stays). True when it used it.
  bool passesOn(const QKeyEvent& event);
  /// The keyboard is on its way back from the companion: a moment without any window that has it
  /// is no reason to close the panel.
  bool isReturning() const;
  /// The panel's window has the keyboard again.
  void panelActivated();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  /// The shown companion that can take the keyboard, or null.
  QQuickWindow* takingCompanion() const;
  bool enterCompanion(QQuickWindow& companion, bool forward);
  bool enterWith(QQuickWindow& companion, QQuickItem& target);
  void returnToPanel(bool forward);
  /// Lets the companion refuse the focus again, as it does while the keyboard is not in it.
  void settleCompanion();
  void onCompanionVisibleChanged(bool visible);

  QQuickWindow& m_panel;
  Companion m_companion;
  std::function<bool()> m_onHiddenWithKeyboard;
  /// The companion the keyboard was passed to, until the panel has it again.
  QPointer<QQuickWindow> m_entered;
  /// The companion whose key presses and hiding are watched.
  QPointer<QQuickWindow> m_watched;
  QDeadlineTimer m_returning{0};
};

} // namespace torvik
