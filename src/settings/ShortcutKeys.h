#pragma once

#include "panel/PanelShortcut.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

/// The edge between the toolkit's key events and the stored panel shortcut, which keeps the
/// original platform's virtual key codes and modifier mask. Key and modifier values are the
/// toolkit's (Qt::Key, Qt::KeyboardModifiers) as plain integers, so that this stays free of the
/// toolkit; the view layer checks these constants against the toolkit's own at compile time.
namespace torvik::ShortcutKeys {

namespace QtCodes {
inline constexpr int kKeyEscape = 0x01000000;
inline constexpr int kKeyTab = 0x01000001;
inline constexpr int kKeyBacktab = 0x01000002;
inline constexpr int kKeyBackspace = 0x01000003;
inline constexpr int kKeyReturn = 0x01000004;
inline constexpr int kKeyEnter = 0x01000005;
inline constexpr int kKeyDelete = 0x01000007;
inline constexpr int kKeyHome = 0x01000010;
inline constexpr int kKeyEnd = 0x01000011;
inline constexpr int kKeyLeft = 0x01000012;
inline constexpr int kKeyUp = 0x01000013;
inline constexpr int kKeyRight = 0x01000014;
inline constexpr int kKeyDown = 0x01000015;
inline constexpr int kKeyPageUp = 0x01000016;
inline constexpr int kKeyPageDown = 0x01000017;
inline constexpr int kKeyShift = 0x01000020;
inline constexpr int kKeyControl = 0x01000021;
inline constexpr int kKeyMeta = 0x01000022;
inline constexpr int kKeyAlt = 0x01000023;
inline constexpr int kKeyCapsLock = 0x01000024;
inline constexpr int kKeyNumLock = 0x01000025;
inline constexpr int kKeyScrollLock = 0x01000026;
inline constexpr int kKeyF1 = 0x01000030;
inline constexpr int kKeyF12 = 0x0100003b;
inline constexpr int kKeySuperL = 0x01000053;
inline constexpr int kKeySuperR = 0x01000054;
inline constexpr int kKeyHyperL = 0x01000056;
inline constexpr int kKeyHyperR = 0x01000057;
inline constexpr int kKeyAltGr = 0x01001103;
inline constexpr int kKeyModeSwitch = 0x0100117e;
inline constexpr int kKeySpace = 0x20;

inline constexpr uint32_t kShiftModifier = 0x02000000;
inline constexpr uint32_t kControlModifier = 0x04000000;
inline constexpr uint32_t kAltModifier = 0x08000000;
inline constexpr uint32_t kMetaModifier = 0x10000000;
} // namespace QtCodes

/// The stored (virtual) key code of a toolkit key; none for a key the shortcut cannot hold. A
/// shifted symbol ("!" on the 1 key of a US keyboard) gives the code of its unshifted key.
std::optional<uint16_t> keyCode(int qtKey);
/// The toolkit key of a stored key code (the unshifted key); none for a code without one here.
std::optional<int> qtKey(uint32_t keyCode);

/// The toolkit's modifiers as the panel's KeyModifier bits: Ctrl, Alt, Shift and Super (Meta).
uint32_t keyModifiers(uint32_t qtModifiers);
/// The toolkit's modifiers of a stored mask: Control → Ctrl, Option → Alt, Shift, Command →
/// Super (Meta).
uint32_t qtModifiers(uint32_t storedMask);

/// A press of a modifier key alone, which only starts a combination.
bool isModifierKey(int qtKey);

/// What a key press means to the shortcut recorder.
struct Cancel {};   ///< Escape: stop recording, keep the shortcut
struct Refuse {};   ///< not a usable shortcut: beep and go on recording
struct Continue {}; ///< a modifier alone: go on recording, silently
using Recorded = std::variant<PanelShortcut, Cancel, Refuse, Continue>;
Recorded recorded(int qtKey, uint32_t qtModifiers);

/// The shortcut in the desktop's words: "Ctrl+Alt+M", modifiers in the order Ctrl, Alt, Shift,
/// Super, named keys as "Space", "Return", "Tab", "Backspace", "Left"…
std::string text(const PanelShortcut& shortcut);

} // namespace torvik::ShortcutKeys
