#pragma once

#include <functional>
#include <string>

namespace torvik {

/// The clipboard, implemented by the view layer.
class Clipboard {
public:
  virtual ~Clipboard() = default;
  /// Replaces the clipboard's content with plain text.
  virtual void setText(const std::string& text) = 0;
};

/// Opens addresses and files the way the desktop does, implemented by the view layer. No
/// argument ever passes through a shell.
class DesktopOpener {
public:
  virtual ~DesktopOpener() = default;
  /// Opens a web address in the user's browser.
  virtual void openURL(const std::string& url) = 0;
  /// Opens a file in its default application.
  virtual void openFile(const std::string& path) = 0;
  /// Shows the file in the file manager.
  virtual void revealFile(const std::string& path) = 0;

  /// Told whether anything could show the file, once that is known.
  using Shown = std::function<void(bool shown)>;
  /// Shows the file in the file manager and tells `shown` whether it could, so that the window
  /// that asked can say so when nothing showed it. By default it asks `revealFile` and takes that
  /// as shown.
  virtual void revealFileThen(const std::string& path, Shown shown) {
    revealFile(path);
    if (shown) {
      shown(true);
    }
  }
};

/// The panel's window and the detail card's window, implemented by the view layer.
class PanelWindows {
public:
  virtual ~PanelWindows() = default;
  /// The panel's window exists (it has been shown once).
  virtual bool hasPanelWindow() const = 0;
  /// The panel's window is on screen.
  virtual bool isPanelWindowVisible() const = 0;
  /// Shows the card beside the panel, creating its window on first use.
  virtual void showCard() = 0;
  /// Takes the card off screen, keeping its window for the next showing.
  virtual void hideCard() = 0;
};

} // namespace torvik
