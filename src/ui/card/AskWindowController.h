#pragma once

#include "ui/base/ShellWindows.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <memory>
#include <string>

class QQmlEngine;
class QQuickItem;

namespace torvik {

class AskPresenter;
class WindowActivation;

/// The window in which the user answers agents' asks when the panel cannot be opened: titled
/// "torvik asks you", closable, 340 by 420, centred on the screen and brought to the front with
/// the activation token of the notification that was clicked. Built on the first showing and kept
/// for the run; closing it only hides it. It closes itself once the last waiting ask has left.
/// Its keyboard is the settings window's: its first control has the focus when it comes forward,
/// Tab moves through its controls, Escape ends the preview and then closes the window, and Ctrl+W
/// closes it.
class AskWindowController final : public QObject, public AskWindow {
  Q_OBJECT

public:
  static constexpr int kWidth = 340;
  static constexpr int kHeight = 420;

  /// The engine, the presenter and the activation must outlive the window.
  AskWindowController(QQmlEngine& engine, AskPresenter& presenter, WindowActivation& activation);
  ~AskWindowController() override;

  void show(const std::string& activationToken) override;
  /// Shows the window in front with the keyboard on that ask's "Yes", scrolled into view (on the
  /// first control when the ask is not listed).
  void showAsk(const std::string& activationToken, const std::string& askID);
  /// Hides the window (its close button does the same).
  void close();

  bool isShown() const;
  /// The window; null until first shown.
  QQuickWindow* window() const;
  QQuickItem* content() const { return m_content; }

private:
  class Window;
  void build();

  QQmlEngine& m_engine;
  AskPresenter& m_presenter;
  WindowActivation& m_activation;
  std::unique_ptr<Window> m_window;
  QPointer<QQuickItem> m_content;
};

} // namespace torvik
