// The edge between the toolkit's keys and the stored shortcut: key codes and modifiers both
// ways, what a press means to the recorder, and the shortcut in the desktop's words.
#include "settings/ShortcutKeys.h"

#include "panel/KeyEvent.h"

#include <gtest/gtest.h>

namespace torvik::shortcut_keys_test {
namespace {

namespace Q = ShortcutKeys::QtCodes;

// One table serves both directions, so a key added to only one of them fails here. The stored code
// of A is 0, which means that a missing code has to be an empty optional and cannot be told by
// zero.
TEST(ShortcutKeys, ToolkitKeysAndStoredKeyCodesTranslateBothWays) {
  struct Case {
    const char* name;
    int qtKey;
    uint16_t keyCode;
  };
  const Case cases[] = {
      {"M", 'M', 46},
      {"A", 'A', 0},
      {"Z", 'Z', 6},
      {"0", '0', 29},
      {"9", '9', 25},
      {"minus", '-', 27},
      {"slash", '/', 44},
      {"backquote", '`', 50},
      {"space", Q::kKeySpace, 49},
      {"return", Q::kKeyReturn, 36},
      {"tab", Q::kKeyTab, 48},
      {"backspace", Q::kKeyBackspace, 51},
      {"escape", Q::kKeyEscape, 53},
      {"left", Q::kKeyLeft, 123},
      {"up", Q::kKeyUp, 126},
      {"F1", Q::kKeyF1, 122},
      {"F12", Q::kKeyF12, 111},
      {"keypad enter", Q::kKeyEnter, 76},
      {"delete", Q::kKeyDelete, 117},
      {"page down", Q::kKeyPageDown, 121},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortcutKeys::keyCode(c.qtKey), c.keyCode);
    EXPECT_EQ(ShortcutKeys::qtKey(c.keyCode), c.qtKey);
  }
}

// A shifted symbol shares the code of the key it is typed on, so the way back gives the unshifted
// key: '?' has the code 44 of '/', and 44 translates to '/'.
TEST(ShortcutKeys, ShiftedSymbolsAreTheirUnshiftedKeysAndUnknownKeysHaveNoCode) {
  EXPECT_EQ(ShortcutKeys::keyCode('!'), ShortcutKeys::keyCode('1'));
  EXPECT_EQ(ShortcutKeys::keyCode('?'), ShortcutKeys::keyCode('/'));
  // Qt reports Shift+Tab as a key of its own, Backtab. It must map to the code of Tab or the two
  // would count as different keys.
  EXPECT_EQ(ShortcutKeys::keyCode(Q::kKeyBacktab), ShortcutKeys::keyCode(Q::kKeyTab));
  EXPECT_FALSE(ShortcutKeys::keyCode(0xD6).has_value()) << "a letter outside the table";
  EXPECT_FALSE(ShortcutKeys::keyCode(0x01000061).has_value()) << "a media key";
  // The way back has gaps too, so callers must expect a stored code that names no key.
  EXPECT_FALSE(ShortcutKeys::qtKey(9999).has_value());
}

// Three encodings meet here: the toolkit's flags, the bits of a key event and the bits of a stored
// shortcut. keyModifiers goes from the first to the second, qtModifiers from the third to the
// first.
TEST(ShortcutKeys, ModifiersTranslateBothWays) {
  struct Case {
    const char* name;
    uint32_t qt;
    uint32_t keyBits;
    uint32_t stored;
  };
  // Stored bits add up: Ctrl 0x1000 and Alt 0x800 give 0x1800, and with Shift 0x200 and Super
  // 0x100 the sum is 0x1B00.
  const Case cases[] = {
      {"none", 0, 0, 0},
      {"Ctrl", Q::kControlModifier, KeyModifier::control, PanelShortcut::controlKey},
      {"Alt", Q::kAltModifier, KeyModifier::option, PanelShortcut::optionKey},
      {"Shift", Q::kShiftModifier, KeyModifier::shift, PanelShortcut::shiftKey},
      {"Super", Q::kMetaModifier, KeyModifier::command, PanelShortcut::cmdKey},
      {"Ctrl+Alt", Q::kControlModifier | Q::kAltModifier, KeyModifier::control | KeyModifier::option, 0x1800},
      {"all four", Q::kControlModifier | Q::kAltModifier | Q::kShiftModifier | Q::kMetaModifier,
       KeyModifier::control | KeyModifier::option | KeyModifier::shift | KeyModifier::command, 0x1B00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortcutKeys::keyModifiers(c.qt), c.keyBits);
    EXPECT_EQ(ShortcutKeys::qtModifiers(c.stored), c.qt);
  }
  EXPECT_EQ(ShortcutKeys::keyModifiers(0x20000000), 0u) << "the keypad flag is no modifier";
}

// Shift alone is not enough, since Shift with a letter is ordinary typing. A key without a code or
// without a name is refused even with Ctrl, Escape cancels whatever is held with it, and a press
// of a modifier key by itself lets recording continue.
TEST(ShortcutKeys, APressBecomesAShortcutOnlyWithCtrlAltOrSuper) {
  const uint32_t ctrlAlt = Q::kControlModifier | Q::kAltModifier;
  struct Case {
    const char* name;
    int key;
    uint32_t modifiers;
    std::optional<PanelShortcut> shortcut; // none: see `outcome`
    // The number is the index of the alternative in the variant that recorded returns, so a new
    // order of its types changes what these numbers mean.
    int outcome;                           // 0 shortcut, 1 cancel, 2 refuse, 3 continue
  };
  // Function keys are counted from F1, so F1 + 4 is F5. For '!' the shortcut holds code 18 and the
  // label "1", the digit's key, with Shift kept in 0x1200.
  const Case cases[] = {
      {"Ctrl+Alt+K", 'K', ctrlAlt, PanelShortcut{40, 0x1800, "K"}, 0},
      {"Super+Space", Q::kKeySpace, Q::kMetaModifier, PanelShortcut{49, 0x100, "Space"}, 0},
      {"Ctrl+Shift+1 keeps the digit", '!', Q::kControlModifier | Q::kShiftModifier,
       PanelShortcut{18, 0x1200, "1"}, 0},
      {"Alt+F5", Q::kKeyF1 + 4, Q::kAltModifier, PanelShortcut{96, 0x800, "F5"}, 0},
      {"Ctrl+Return", Q::kKeyReturn, Q::kControlModifier, PanelShortcut{36, 0x1000, "\u21A9"}, 0},
      {"Escape cancels", Q::kKeyEscape, 0, std::nullopt, 1},
      {"Ctrl+Escape cancels too", Q::kKeyEscape, Q::kControlModifier, std::nullopt, 1},
      {"a bare letter", 'K', 0, std::nullopt, 2},
      {"Shift with a letter", 'K', Q::kShiftModifier, std::nullopt, 2},
      {"Ctrl+Home has no name", Q::kKeyHome, Q::kControlModifier, std::nullopt, 2},
      {"Ctrl+keypad Enter has no name", Q::kKeyEnter, Q::kControlModifier, std::nullopt, 2},
      {"a key outside the table", 0xD6, ctrlAlt, std::nullopt, 2},
      {"Ctrl alone", Q::kKeyControl, Q::kControlModifier, std::nullopt, 3},
      {"Super alone", Q::kKeySuperL, Q::kMetaModifier, std::nullopt, 3},
      {"AltGr", Q::kKeyAltGr, 0, std::nullopt, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = ShortcutKeys::recorded(c.key, c.modifiers);
    // Must stop the test on a mismatch, because std::get below throws when the variant holds
    // another alternative.
    ASSERT_EQ(static_cast<int>(outcome.index()), c.outcome);
    if (c.shortcut) {
      EXPECT_EQ(std::get<PanelShortcut>(outcome), *c.shortcut);
    }
  }
}

// Modifiers read in the fixed order Ctrl, Alt, Shift, Super, whatever the bits are. Keys stored
// with a symbol as their label, such as the arrow of Return, are written out as words.
TEST(ShortcutKeys, TheShortcutReadsInTheDesktopsWords) {
  struct Case {
    PanelShortcut shortcut;
    const char* text;
  };
  const Case cases[] = {
      {PanelShortcut::defaultShortcut(), "Ctrl+Alt+M"},
      {PanelShortcut{0, 0x1B00, "A"}, "Ctrl+Alt+Shift+Super+A"},
      {PanelShortcut{49, 0x100, "Space"}, "Super+Space"},
      {PanelShortcut{36, 0x1000, "\u21A9"}, "Ctrl+Return"},
      {PanelShortcut{51, 0x800, "\u232B"}, "Alt+Backspace"},
      {PanelShortcut{123, 0x1000, "\u2190"}, "Ctrl+Left"},
      {PanelShortcut{96, 0x1200, "F5"}, "Ctrl+Shift+F5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShortcutKeys::text(c.shortcut), c.text);
  }
}

TEST(ShortcutKeys, ARecordedShortcutGrabsTheKeyItWasRecordedFrom) {
  // What the recorder stores, the desktop's grab turns back into the same key and modifiers.
  for (const int key : {static_cast<int>('M'), static_cast<int>('7'), ShortcutKeys::QtCodes::kKeyF1 + 9}) {
    // The keys are M, 7 and F10, the last as F1 + 9: a letter, a digit and a function key.
    SCOPED_TRACE(key);
    const auto outcome = ShortcutKeys::recorded(key, Q::kControlModifier | Q::kMetaModifier);
    const auto& shortcut = std::get<PanelShortcut>(outcome);
    EXPECT_EQ(ShortcutKeys::qtKey(shortcut.keyCode), key);
    EXPECT_EQ(ShortcutKeys::qtModifiers(shortcut.modifiers), Q::kControlModifier | Q::kMetaModifier);
    // X11 has its own mask bits: Control is bit 2, and Super is by custom Mod4, bit 6. Stored bits
    // passed on without this translation would grab other modifiers.
    EXPECT_EQ(PanelShortcut::x11Modifiers(shortcut.modifiers), (1u << 2) | (1u << 6));
  }
}

} // namespace
} // namespace torvik::shortcut_keys_test
