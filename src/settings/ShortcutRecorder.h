#pragma once

#include "panel/PanelShortcut.h"
#include "platform/Signal.h"

#include <cstdint>
#include <functional>
#include <string>

namespace torvik {

/// The control that records the panel's shortcut: a click starts recording, the next usable
/// key combination becomes the shortcut, and Escape, a click elsewhere, or the window going
/// away ends recording without a change. While it records, the global hot key is let go, so
/// that pressing the current shortcut reaches the recorder. It stores nothing itself: it reports
/// the shortcut to its owner. Main thread.
class ShortcutRecorder {
public:
  struct Hooks {
    /// Tells the global hot key that recording started (true) or ended (false).
    std::function<void(bool)> setHotKeyRecording;
    /// A usable combination was pressed.
    std::function<void(const PanelShortcut&)> pick;
    /// A combination that cannot be a shortcut was pressed.
    std::function<void()> beep;
  };

  explicit ShortcutRecorder(Hooks hooks);
  /// Ends recording, so that the hot key is never left let go.
  ~ShortcutRecorder();
  ShortcutRecorder(const ShortcutRecorder&) = delete;
  ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;

  bool isRecording() const { return m_recording; }
  void start();
  /// Ends recording; nothing when not recording.
  void stop();

  /// A pointer press in the window, on the recorder's own button or elsewhere. Either ends
  /// recording (the press still does what it was aimed at); a press on the button that ended
  /// recording does not start it again when it is released.
  void pointerPressed(bool onRecorderButton);
  /// The recorder's button was clicked (pressed and released over it, or by the keyboard).
  void buttonClicked();
  /// A key press while recording; true when the recorder took it.
  bool keyPressed(int qtKey, uint32_t qtModifiers);
  /// The window hid or lost activation, the pane went away, or the recorder was disabled.
  void windowLeft() { stop(); }

  /// Told when recording started or ended.
  Signal<>& changed() { return m_changed; }

  /// The button's title: "Type a shortcut" while recording, else the shortcut ("Ctrl+Alt+M").
  static std::string title(const PanelShortcut& shortcut, bool recording);
  /// The button's tooltip.
  static std::string help(bool recording);
  /// The button's spoken label.
  static std::string accessibilityLabel(const PanelShortcut& shortcut, bool recording);
  /// "Reset" is offered for a shortcut other than the default, and never while recording.
  static bool showsReset(const PanelShortcut& shortcut, bool recording);
  /// "Back to Ctrl+Alt+M".
  static std::string resetHelp();

private:
  Hooks m_hooks;
  bool m_recording = false;
  bool m_ignoreNextClick = false;
  Signal<> m_changed;
};

} // namespace torvik
