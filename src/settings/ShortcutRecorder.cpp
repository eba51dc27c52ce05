/*
 * Runs the recording state of the shortcut control and supplies its texts. Clicks and pointer
 * presses switch recording on and off through start() and stop(), which tell the hot key hook
 * first and then the listeners of changed(). While recording, key presses are judged by
 * ShortcutKeys::recorded(), and a usable one goes to the pick hook.
 */
#include "settings/ShortcutRecorder.h"

#include "settings/ShortcutKeys.h"

#include <type_traits>
#include <variant>

namespace torvik {

ShortcutRecorder::ShortcutRecorder(Hooks hooks) : m_hooks(std::move(hooks)) {}

// While recording, this still calls the hook and emits the signal, so whatever they refer to must
// outlive the recorder.
ShortcutRecorder::~ShortcutRecorder() {
  stop();
}

void ShortcutRecorder::start() {
  if (m_recording) {
    return;
  }
  // Set before the hook and the signal, so that a listener asking isRecording() sees the new state
  // and a nested start() returns at once.
  m_recording = true;
  if (m_hooks.setHotKeyRecording) {
    m_hooks.setHotKeyRecording(true);
  }
  m_changed.emit();
}

void ShortcutRecorder::stop() {
  if (!m_recording) {
    return;
  }
  m_recording = false;
  if (m_hooks.setHotKeyRecording) {
    m_hooks.setHotKeyRecording(false);
  }
  m_changed.emit();
}

void ShortcutRecorder::pointerPressed(bool onRecorderButton) {
  // The click this press ends in must not start recording again at its release.
  m_ignoreNextClick = m_recording && onRecorderButton;
  // Must follow the line above, since stop() clears the m_recording it reads.
  stop();
}

void ShortcutRecorder::buttonClicked() {
  if (m_ignoreNextClick) {
    m_ignoreNextClick = false;
    return;
  }
  if (m_recording) {
    stop();
  } else {
    start();
  }
}

bool ShortcutRecorder::keyPressed(int qtKey, uint32_t qtModifiers) {
  if (!m_recording) {
    return false;
  }
  std::visit(
      [this](auto&& outcome) {
        using Outcome = std::decay_t<decltype(outcome)>;
        if constexpr (std::is_same_v<Outcome, PanelShortcut>) {
          // The owner gets the shortcut before stop() announces the end of recording.
          if (m_hooks.pick) {
            m_hooks.pick(outcome);
          }
          stop();
        } else if constexpr (std::is_same_v<Outcome, ShortcutKeys::Cancel>) {
          stop();
        } else if constexpr (std::is_same_v<Outcome, ShortcutKeys::Refuse>) {
          // Recording goes on after a refusal. Continue matches no branch and so does nothing.
          if (m_hooks.beep) {
            m_hooks.beep();
          }
        }
      },
      ShortcutKeys::recorded(qtKey, qtModifiers));
  // Refused keys and lone modifiers count as taken too.
  return true;
}

std::string ShortcutRecorder::title(const PanelShortcut& shortcut, bool recording) {
  return recording ? "Type a shortcut" : ShortcutKeys::text(shortcut);
}

std::string ShortcutRecorder::help(bool recording) {
  return recording ? "Press keys with Ctrl, Alt or Super. Escape cancels."
                   : "Click, then press a new shortcut.";
}

std::string ShortcutRecorder::accessibilityLabel(const PanelShortcut& shortcut, bool recording) {
  return recording ? "Type a shortcut" : "Shortcut " + ShortcutKeys::text(shortcut);
}

bool ShortcutRecorder::showsReset(const PanelShortcut& shortcut, bool recording) {
  return !recording && shortcut != PanelShortcut::defaultShortcut();
}

std::string ShortcutRecorder::resetHelp() {
  return "Back to " + ShortcutKeys::text(PanelShortcut::defaultShortcut());
}

} // namespace torvik
