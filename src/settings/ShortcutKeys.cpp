/*
 * Translates key presses between the toolkit's integers and the stored panel shortcut, and judges
 * whether a press can become one. A press enters through recorded(), which sorts out modifier keys
 * and Escape, finds a key code by way of an X11 key symbol, and leaves the last word to
 * PanelShortcut::from. qtKey() and qtModifiers() go the other way, from stored values to the
 * toolkit's. Both directions read the same tables of special and function keys, and no state is
 * kept between calls.
 */
#include "settings/ShortcutKeys.h"

#include "panel/KeyEvent.h"

#include <array>
#include <utility>

namespace torvik::ShortcutKeys {

namespace {

// Toolkit keys that are not printable characters, and the X11 key symbols of the same keys,
// through which they meet the stored key codes.
constexpr std::array<std::pair<int, uint32_t>, 16> kSpecialKeys = {{
    {QtCodes::kKeyEscape, 0xff1b},
    {QtCodes::kKeyTab, 0xff09},
    {QtCodes::kKeyBackspace, 0xff08},
    {QtCodes::kKeyReturn, 0xff0d},
    {QtCodes::kKeyEnter, 0xff8d},
    {QtCodes::kKeyDelete, 0xffff},
    {QtCodes::kKeyHome, 0xff50},
    {QtCodes::kKeyEnd, 0xff57},
    {QtCodes::kKeyPageUp, 0xff55},
    {QtCodes::kKeyPageDown, 0xff56},
    {QtCodes::kKeyLeft, 0xff51},
    {QtCodes::kKeyUp, 0xff52},
    {QtCodes::kKeyRight, 0xff53},
    {QtCodes::kKeyDown, 0xff54},
    // Shift-Tab arrives as a key of its own; it is the Tab key.
    {QtCodes::kKeyBacktab, 0xff09},
    {QtCodes::kKeySpace, ' '},
}};
// F1 to F12 run without gaps in both numberings, so an offset converts them: F5 is 4 past kKeyF1
// and becomes 0xffbe + 4 = 0xffc2.
constexpr uint32_t kKeySymF1 = 0xffbe;

// The symbols a US keyboard types with Shift, and the key that types each.
constexpr std::string_view kShifted = "!@#$%^&*()_+{}|:\"~<>?";
// Paired with kShifted by position: '?' is at index 20 there and '/' at index 20 here. Both
// strings must keep the same length and order, since the index found in one is used in the other
// unchecked.
constexpr std::string_view kUnshifted = "1234567890-=[]\\;'`,./";

// Space (0x20) is left out on purpose of the range; it goes through kSpecialKeys instead, and so
// has no base character.
bool isPrintable(int qtKey) {
  return qtKey > 0x20 && qtKey < 0x7F;
}

// The character the key types without modifiers.
std::optional<char> baseCharacter(int qtKey) {
  if (!isPrintable(qtKey)) {
    return std::nullopt;
  }
  const char c = static_cast<char>(qtKey);
  // The toolkit codes a letter key by its capital whether or not Shift is held, so 'M' (0x4d)
  // becomes 'm' (0x6d).
  if (c >= 'A' && c <= 'Z') {
    return static_cast<char>(c - 'A' + 'a');
  }
  if (const auto at = kShifted.find(c); at != std::string_view::npos) {
    return kUnshifted[at];
  }
  return c;
}

std::optional<uint32_t> keySym(int qtKey) {
  if (const auto c = baseCharacter(qtKey)) {
    // X11 symbols of printable ASCII characters equal their character codes, so no table is
    // needed.
    return static_cast<uint32_t>(static_cast<unsigned char>(*c));
  }
  if (qtKey >= QtCodes::kKeyF1 && qtKey <= QtCodes::kKeyF12) {
    return kKeySymF1 + static_cast<uint32_t>(qtKey - QtCodes::kKeyF1);
  }
  for (const auto& [key, sym] : kSpecialKeys) {
    if (key == qtKey) {
      return sym;
    }
  }
  return std::nullopt;
}

} // namespace

std::optional<uint16_t> keyCode(int qtKey) {
  const auto sym = keySym(qtKey);
  return sym ? PanelShortcut::keyCodeForX11KeySym(*sym) : std::nullopt;
}

std::optional<int> qtKey(uint32_t code) {
  const auto sym = PanelShortcut::x11KeySym(code);
  if (!sym) {
    return std::nullopt;
  }
  // Undoes the lowering in baseCharacter, because the toolkit knows letter keys only by their
  // capitals.
  if (*sym >= 'a' && *sym <= 'z') {
    return static_cast<int>(*sym - 'a' + 'A');
  }
  if (*sym > 0x20 && *sym < 0x7F) {
    return static_cast<int>(*sym);
  }
  if (*sym >= kKeySymF1 && *sym < kKeySymF1 + 12) {
    return QtCodes::kKeyF1 + static_cast<int>(*sym - kKeySymF1);
  }
  // The first match wins. Tab and Backtab share 0xff09, so Tab must stay ahead of Backtab in the
  // table for a stored Tab to come back as Tab.
  for (const auto& [key, known] : kSpecialKeys) {
    if (known == *sym) {
      return key;
    }
  }
  return std::nullopt;
}

// Gives KeyModifier bits, the form handed to PanelShortcut::from, whereas qtModifiers() reads the
// PanelShortcut mask; the two are not written as inverses. Bits other than these four are dropped.
uint32_t keyModifiers(uint32_t qt) {
  uint32_t bits = 0;
  bits |= (qt & QtCodes::kShiftModifier) ? KeyModifier::shift : 0;
  bits |= (qt & QtCodes::kControlModifier) ? KeyModifier::control : 0;
  bits |= (qt & QtCodes::kAltModifier) ? KeyModifier::option : 0;
  bits |= (qt & QtCodes::kMetaModifier) ? KeyModifier::command : 0;
  return bits;
}

uint32_t qtModifiers(uint32_t mask) {
  uint32_t qt = 0;
  qt |= (mask & PanelShortcut::shiftKey) ? QtCodes::kShiftModifier : 0;
  qt |= (mask & PanelShortcut::controlKey) ? QtCodes::kControlModifier : 0;
  qt |= (mask & PanelShortcut::optionKey) ? QtCodes::kAltModifier : 0;
  qt |= (mask & PanelShortcut::cmdKey) ? QtCodes::kMetaModifier : 0;
  return qt;
}

bool isModifierKey(int key) {
  switch (key) {
  case QtCodes::kKeyShift:
  case QtCodes::kKeyControl:
  case QtCodes::kKeyMeta:
  case QtCodes::kKeyAlt:
  case QtCodes::kKeyCapsLock:
  case QtCodes::kKeyNumLock:
  case QtCodes::kKeyScrollLock:
  case QtCodes::kKeySuperL:
  case QtCodes::kKeySuperR:
  case QtCodes::kKeyHyperL:
  case QtCodes::kKeyHyperR:
  case QtCodes::kKeyAltGr:
  case QtCodes::kKeyModeSwitch:
    return true;
  default:
    return false;
  }
}

Recorded recorded(int key, uint32_t modifiers) {
  if (isModifierKey(key)) {
    return Continue{};
  }
  // Tested before the key code lookup, as Escape is also in kSpecialKeys. The modifiers are not
  // looked at, so Ctrl+Escape cancels too.
  if (key == QtCodes::kKeyEscape) {
    return Cancel{};
  }
  const auto code = keyCode(key);
  if (!code) {
    return Refuse{};
  }
  // Shift+1 may arrive as '!', which gives "1" here while Shift stays in the modifiers. Arrows,
  // function keys and Space pass no characters.
  const auto base = baseCharacter(key);
  const std::optional<std::string> characters =
      base ? std::optional<std::string>(std::string(1, *base)) : std::nullopt;
  if (auto shortcut = PanelShortcut::from(*code, keyModifiers(modifiers), characters)) {
    return std::move(*shortcut);
  }
  return Refuse{};
}

std::string text(const PanelShortcut& shortcut) {
  static const std::array<std::pair<std::string_view, std::string_view>, 7> kKeyWords = {{
      {"\u21A9", "Return"},
      {"\u21E5", "Tab"},
      {"\u232B", "Backspace"},
      {"\u2190", "Left"},
      {"\u2192", "Right"},
      {"\u2191", "Up"},
      {"\u2193", "Down"},
  }};
  std::string out;
  // The order of this array is the order of the words in the text.
  const std::pair<uint32_t, const char*> words[] = {{PanelShortcut::controlKey, "Ctrl+"},
                                                    {PanelShortcut::optionKey, "Alt+"},
                                                    {PanelShortcut::shiftKey, "Shift+"},
                                                    {PanelShortcut::cmdKey, "Super+"}};
  for (const auto& [bit, word] : words) {
    if (shortcut.modifiers & bit) {
      out += word;
    }
  }
  // Only a key equal to the whole symbol is replaced by its word; any other key is appended as it
  // stands.
  for (const auto& [symbol, word] : kKeyWords) {
    if (shortcut.key == symbol) {
      return out + std::string(word);
    }
  }
  return out + shortcut.key;
}

} // namespace torvik::ShortcutKeys
