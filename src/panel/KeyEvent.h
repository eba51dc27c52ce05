#pragma once

#include <cstdint>
#include <string>

namespace torvik {

/// Modifier keys held during a key press, as a set of bits. The view layer translates its
/// toolkit's flags into these; the panel never sees a toolkit event.
namespace KeyModifier {
inline constexpr uint32_t shift = 1u << 0;
inline constexpr uint32_t control = 1u << 1;
inline constexpr uint32_t option = 1u << 2;  ///< Alt
inline constexpr uint32_t command = 1u << 3; ///< the Super (logo) key; Control where a desktop keeps it
inline constexpr uint32_t capsLock = 1u << 4;
inline constexpr uint32_t function = 1u << 5;
inline constexpr uint32_t numericPad = 1u << 6;
} // namespace KeyModifier

/// One key press addressed to the panel, in the panel's own terms.
struct KeyEvent {
  /// The keys the panel acts on by themselves; every other key is `other` with its characters.
  enum class Key { other, returnKey, keypadEnter, escape, left, right, up, down };
  /// Which window has the keyboard focus.
  enum class Window { panel, card, other };

  Key key = Key::other;
  uint32_t modifiers = 0; ///< KeyModifier bits
  std::string characters; ///< what the key types without modifiers ("c" for Command-C); may be empty
  Window window = Window::panel;
  /// The focused item is a text field or text view (the search field, a selectable text).
  bool textHasFocus = false;
  /// That text item has a non-empty selection, which it copies itself.
  bool textHasSelection = false;
};

} // namespace torvik
