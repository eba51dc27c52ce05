#pragma once

#include "card/DetailCardPresenter.h"
#include "ui/base/ShellWindows.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;
class QScreen;

namespace torvik {

class CardBridge;
class CardPresenter;

/// The detail card's own window beside the panel: frameless, transient for the panel's window,
/// never taking the keyboard focus (key presses that reach it anyway go to the card's control that
/// has the keyboard, and what it leaves on to the panel, whose key handling serves the card) and
/// acting on the first click, named for its server. It stands wholly on the screen beside the
/// panel, on the side with room (`DetailCardPresenter::frame`), top-aligned, as tall as its content
/// and never taller than the panel: where the compositor places windows, in the room the panel's
/// window holds for it. Built on first use; hiding keeps it for the next showing.
class CardWindow final : public QObject, public DetailCardWindow {
  Q_OBJECT

public:
  /// The panel's window, when it exists.
  using ParentWindow = std::function<QWindow*()>;

  /// The engine, bridge and presenter must outlive the window.
  CardWindow(QQmlEngine& engine, CardBridge& bridge, CardPresenter& presenter, ParentWindow parent);
  ~CardWindow() override;

  /// Draws the card and shows it beside the panel; nothing without a panel window.
  void show() override;
  /// Takes the card off screen.
  void hide() override;
  /// Places the card beside the panel for its current height; nothing while it is hidden.
  void layout();

  bool isShown() const;
  /// The window; null until the card was first shown.
  QQuickWindow* window() const;
  /// The card's root view; null until the card was first shown.
  QQuickItem* content() const { return m_content; }

  /// The next showing is for the ask of that id (opened from its notification): the card shows it
  /// whole in its view and hands its "Yes" to `onAskShown`. Forgotten where no showing comes within
  /// a few seconds (the panel opening for it shows the card after a moment).
  void showAskNext(const QString& askID);
  /// Told the "Yes" of the ask a showing was for, which takes the keyboard; null where the card
  /// does not list that ask.
  std::function<void(QQuickItem* yes)> onAskShown;

  /// The card's frame beside `parent`, wholly in `area` (none: no area known).
  static QRect frame(const QRect& parent, double contentHeight, const std::optional<QRect>& area);

private:
  class Window;
  void build();
  /// Shows the ask the showing was for, once its rows are made.
  void showPendingAsk();
  /// The window is named for the server it shows.
  void updateTitle();
  /// The card's frame beside the panel's window for the card's current height.
  QRect besidePanel(const QWindow& panel) const;

  QQmlEngine& m_engine;
  CardBridge& m_bridge;
  CardPresenter& m_presenter;
  ParentWindow m_parent;
  std::unique_ptr<Window> m_window;
  QPointer<QQuickItem> m_content;
  QString m_askToShow;
  QDeadlineTimer m_askShownBy;
  static constexpr int kAskShownWithinMs = 5000;
};

} // namespace torvik
