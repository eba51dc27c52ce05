#pragma once

#include <optional>
#include <string>

namespace torvik {

/// The settings window, created by the composition root once it exists; the app menu lists
/// "Settings" only then.
class SettingsWindow {
public:
  virtual ~SettingsWindow() = default;
  /// Opens the window on a tab (none: the last one shown) and brings it forward.
  virtual void open(const std::optional<std::string>& tab) = 0;
};

/// The window that shows agents' waiting asks on its own, for when the panel cannot be opened
/// (no tray icon to open it under).
class AskWindow {
public:
  virtual ~AskWindow() = default;
  virtual void show() = 0;
};

/// The detail card beside the panel.
class DetailCardWindow {
public:
  virtual ~DetailCardWindow() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
};

} // namespace torvik
