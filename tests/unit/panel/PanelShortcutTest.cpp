/*
 * Covers the panel's keyboard shortcut from the recorded key press to its texts, its stored form
 * and its X11 equivalents. A shortcut is a key code, a modifier mask and a key label, and each
 * test builds such values by hand and compares them whole. Recording turns event modifiers into
 * the shortcut's own mask, which the texts, the stored JSON and the X11 translation then share.
 */
#include "panel/PanelShortcut.h"

#include "panel/KeyEvent.h"
#include "platform/MemoryDefaults.h"

#include <gtest/gtest.h>

namespace torvik::panel_shortcut_test {
namespace {

namespace M = KeyModifier;

TEST(PanelShortcut, RecordedKeyPresses) {
  struct Case {
    const char* name;
    uint16_t keyCode;
    uint32_t modifiers;
    std::optional<std::string> characters;
    std::optional<PanelShortcut> expected;
  };
  // Wraps the expected value in an optional, so that refused key presses can stand in the same
  // table as std::nullopt.
  const auto shortcut = [](uint32_t code, uint32_t mask, std::string key) {
    return std::optional<PanelShortcut>(PanelShortcut{code, mask, std::move(key)});
  };
  const Case cases[] = {
      {"plain M", 46, 0, "m", std::nullopt},
      {"Shift-M", 46, M::shift, "m", std::nullopt},
      {"Control-M", 46, M::control, "m", shortcut(46, 0x1000, "M")},
      {"Option-M", 46, M::option, "m", shortcut(46, 0x800, "M")},
      {"Command-Option-k", 40, M::command | M::option, "k", shortcut(40, 0x900, "K")},
      {"Caps Lock and Function are ignored", 46, M::control | M::capsLock | M::function, "m",
       shortcut(46, 0x1000, "M")},
      {"Control-Shift-F5", 96, M::control | M::shift, std::nullopt, shortcut(96, 0x1200, "F5")},
      {"Escape is never a shortcut", 53, M::control | M::option, "\x1b", std::nullopt},
      {"no characters", 10, M::control, std::nullopt, std::nullopt},
      {"empty characters", 10, M::control, "", std::nullopt},
      {"two characters", 10, M::control, "ab", std::nullopt},
      {"a control character", 10, M::control, "\x01", std::nullopt},
      {"a function-key character", 10, M::control, "\uF704", std::nullopt},
      {"one accented character", 10, M::control, "e\u0301", shortcut(10, 0x1000, "E\u0301")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PanelShortcut::from(c.keyCode, c.modifiers, c.characters), c.expected);
  }
}

TEST(PanelShortcut, Texts) {
  EXPECT_EQ(PanelShortcut::defaultShortcut().displayText(), "\u2303\u2325M");
  EXPECT_EQ(PanelShortcut::defaultShortcut().spokenText(), "Control-Option-M");
  // The mask is a sum of bits: 0x1000 Control, 0x800 Option, 0x200 Shift and 0x100 Command. 0x1200
  // is therefore Control and Shift.
  const PanelShortcut f5{96, 0x1200, "F5"};
  EXPECT_EQ(f5.displayText(), "\u2303\u21E7F5");
  EXPECT_EQ(f5.spokenText(), "Control-Shift-F5");
  EXPECT_EQ((PanelShortcut{49, 0x1800, "Space"}).displayText(), "\u2303\u2325Space");
  EXPECT_EQ((PanelShortcut{49, 0x100, "Space"}).spokenText(), "Command-Space");
  // All four bits together show the fixed order Control, Option, Shift, Command.
  EXPECT_EQ((PanelShortcut{0, 0x1B00, "A"}).displayText(), "\u2303\u2325\u21E7\u2318A");
}

TEST(PanelShortcut, StoredAsJSONDataAndTheDefaultAsNothing) {
  MemoryDefaults defaults("test");
  EXPECT_EQ(PanelShortcut::load(defaults), PanelShortcut::defaultShortcut());

  // 0x1100 is 4352 in decimal, the number used in the JSON texts below.
  const PanelShortcut space{49, 0x1100, "Space"};
  PanelShortcut::save(space, defaults);
  ASSERT_TRUE(defaults.data("panelShortcut"));
  EXPECT_EQ(PanelShortcut::load(defaults), space);

  // Saving the default removes the entry, so absence and the default mean the same when loading.
  PanelShortcut::save(PanelShortcut::defaultShortcut(), defaults);
  EXPECT_FALSE(defaults.contains("panelShortcut"));

  // One case each for a missing field, a wrong type, a negative code, text that is not JSON and
  // JSON that is not an object. Loading falls back to the default in all of them.
  for (const char* stored :
       {R"({"keyCode":49,"modifiers":4352})", R"({"keyCode":"49","modifiers":4352,"key":"S"})",
        R"({"keyCode":-1,"modifiers":4352,"key":"S"})", "not json", "[1,2,3]"}) {
    SCOPED_TRACE(stored);
    defaults.set("panelShortcut", DefaultsData{stored});
    EXPECT_EQ(PanelShortcut::load(defaults), PanelShortcut::defaultShortcut());
    EXPECT_TRUE(defaults.contains("panelShortcut")) << "an unreadable value is left alone";
  }
  // The order of the JSON fields does not matter.
  defaults.set("panelShortcut", DefaultsData{R"({"key":"Space","modifiers":4352,"keyCode":49})"});
  EXPECT_EQ(PanelShortcut::load(defaults), space);
  // The same content stored as a string instead of data is ignored, so the stored type counts as
  // well as the bytes.
  defaults.set("panelShortcut", std::string(space.encoded()));
  EXPECT_EQ(PanelShortcut::load(defaults), PanelShortcut::defaultShortcut()) << "text is not data";
}

TEST(PanelShortcut, TranslatesToAndFromX11Keys) {
  EXPECT_EQ(PanelShortcut::x11KeySym(46), uint32_t{'m'});
  EXPECT_EQ(PanelShortcut::x11KeySym(49), uint32_t{' '});
  EXPECT_EQ(PanelShortcut::x11KeySym(111), 0xffc9u);
  EXPECT_EQ(PanelShortcut::x11KeySym(10), std::nullopt);
  // Capital and small letters lead back to the same key, although x11KeySym gives the small one.
  EXPECT_EQ(PanelShortcut::keyCodeForX11KeySym('M'), 46);
  EXPECT_EQ(PanelShortcut::keyCodeForX11KeySym(0xffbe), 122);
  EXPECT_EQ(PanelShortcut::keyCodeForX11KeySym(0x1234), std::nullopt);
  // Whatever translates to X11 must come back as the same code. Two codes sharing one symbol would
  // break this; codes without a symbol are skipped.
  for (uint32_t code = 0; code < 128; ++code) {
    if (const auto sym = PanelShortcut::x11KeySym(code); sym) {
      EXPECT_EQ(PanelShortcut::keyCodeForX11KeySym(*sym), code) << "key code " << code;
    }
  }
  // Control and Option become ControlMask and Mod1Mask. Below, Command and Shift become Mod4Mask
  // and ShiftMask.
  EXPECT_EQ(PanelShortcut::x11Modifiers(0x1800), (1u << 2) | (1u << 3));
  EXPECT_EQ(PanelShortcut::x11Modifiers(0x300), (1u << 6) | 1u);
}

} // namespace
} // namespace torvik::panel_shortcut_test
