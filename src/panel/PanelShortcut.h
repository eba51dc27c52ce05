#pragma once

#include "platform/UserDefaults.h"

#include <cstdint>
#include <optional>
#include <string>

namespace torvik {

/// The global shortcut that opens the panel, kept as the system's stored value: a virtual key
/// code of the Mac keyboard layout, a Carbon-style modifier mask and the key's display name. The
/// desktop's key grab translates it to X11 key symbols and masks where it registers it.
struct PanelShortcut {
  // Modifier mask bits of the stored value.
  static constexpr uint32_t cmdKey = 0x100;
  static constexpr uint32_t shiftKey = 0x200;
  static constexpr uint32_t optionKey = 0x800;
  static constexpr uint32_t controlKey = 0x1000;

  uint32_t keyCode = 46;
  uint32_t modifiers = controlKey | optionKey;
  std::string key = "M";

  /// Control-Option-M.
  static PanelShortcut defaultShortcut() { return PanelShortcut{}; }

  /// "⌃⌥M": modifier glyphs in the order Control, Option, Shift, Command, then the key.
  std::string displayText() const;
  /// "Control-Option-M": modifier words in the same order and the key, joined by "-".
  std::string spokenText() const;

  /// The shortcut for a recorded key press (`modifiers` as KeyModifier bits, `characters` as
  /// typed without modifiers); none when Control, Option or Command is missing or the key has no
  /// name.
  static std::optional<PanelShortcut>
  from(uint16_t keyCode, uint32_t modifiers, const std::optional<std::string>& characters);
  /// The display name of a key: a named key's name, else its single character upper-cased; none
  /// for Escape, for text that is not one character, a control character or a function-key
  /// character.
  static std::optional<std::string> keyName(int keyCode, const std::optional<std::string>& characters);

  /// The stored shortcut, or the default when none is stored or it cannot be read.
  static PanelShortcut load(const UserDefaults& defaults);
  /// Stores the shortcut as JSON data; the default is stored as no value at all.
  static void save(const PanelShortcut& shortcut, UserDefaults& defaults);
  /// {"keyCode":…,"modifiers":…,"key":…}
  std::string encoded() const;
  /// Needs all three keys with their types; none otherwise.
  static std::optional<PanelShortcut> decoded(std::string_view json);

  // The desktop's side.

  /// The X11 key symbol of a Mac virtual key code; none for a key without one here.
  static std::optional<uint32_t> x11KeySym(uint32_t keyCode);
  /// The Mac virtual key code of an X11 key symbol (either letter case); none when unknown.
  static std::optional<uint16_t> keyCodeForX11KeySym(uint32_t keySym);
  /// The X11 modifier mask of a stored mask: Shift, Control, Mod1 (Alt) for Option, Mod4
  /// (Super) for Command.
  static uint32_t x11Modifiers(uint32_t modifiers);

  bool operator==(const PanelShortcut&) const = default;
};

} // namespace torvik
