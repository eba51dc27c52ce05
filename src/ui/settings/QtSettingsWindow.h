#pragma once

#include "ui/base/ShellWindows.h"

#include <QMargins>
#include <QObject>
#include <QQuickWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QKeyEvent;
class QQmlEngine;
class QQuickItem;

namespace torvik {

class SettingsBridge;

/// The settings window: one per run, built at the first opening and afterwards only hidden and
/// shown again, so that it keeps its tab. It keeps the window manager's frame at a fixed size,
/// placed whole in the middle of the screen (on a screen too low for it, lower, its panes
/// scrolling inside); its close button, Escape, Ctrl+W and a request to
/// minimise it hide it. A pointer press or key press in it reaches the shortcut recorder first,
/// and recording ends when the window hides or loses activation; then the views take the keys,
/// and what they leave switches tabs (Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown, Ctrl+PageUp). A
/// control that takes the keyboard focus out of its pane's view is scrolled into it. Any window
/// of torvik coming forward has the Connect tab read the agents' states again.
class QtSettingsWindow final : public QObject, public SettingsWindow {
  Q_OBJECT

public:
  static constexpr int kWidth = 540;
  static constexpr int kHeight = 692;

  /// The views are made in `engine` over `bridge`; both must outlive the window.
  QtSettingsWindow(QQmlEngine& engine, SettingsBridge& bridge, QObject* parent = nullptr);
  ~QtSettingsWindow() override;

  void open(const std::optional<std::string>& tab) override;

  /// The window once built; null before the first opening.
  QQuickWindow* window() const;
  /// The root view once built.
  QQuickItem* content() const { return m_content; }

private:
  class Window;

  void build();
  /// Sizes the window for the primary screen and puts the frame in its middle, with the frame's
  /// size as now known.
  void placeInMiddle();
  /// Scrolls the pane that holds the control with the keyboard focus until the control shows.
  void revealFocus();
  /// A key press the views left: true when it was one of the window's own.
  bool windowKey(const QKeyEvent& event);

  QQmlEngine& m_engine;
  SettingsBridge& m_bridge;
  std::unique_ptr<Window> m_window;
  QQuickItem* m_content = nullptr;
  QMargins m_placedWith; ///< the frame's margins when it was last placed
};

} // namespace torvik
