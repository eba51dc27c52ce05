/*
 * Checks how a PanelShortcut becomes a trigger text: the modifiers in the fixed order CTRL, ALT,
 * SHIFT, LOGO, then the name of the key, joined by plus signs.
 */
#include "ui/desktop/XdgShortcutTrigger.h"

#include <gtest/gtest.h>

namespace torvik::xdg_shortcut_trigger_test {
namespace {

TEST(XdgShortcutTrigger, NamesTheModifiersThenTheKeySymbol) {
  struct Case {
    uint32_t keyCode;
    uint32_t modifiers;
    std::optional<std::string> trigger;
  };
  constexpr uint32_t all =
      PanelShortcut::controlKey | PanelShortcut::optionKey | PanelShortcut::shiftKey | PanelShortcut::cmdKey;
  // The order in which flags are combined does not matter: shiftKey | controlKey still gives CTRL
  // before SHIFT. The digit key stays 1 although Shift is held.
  const Case cases[] = {
      {46, PanelShortcut::controlKey | PanelShortcut::optionKey, "CTRL+ALT+m"},
      {36, all, "CTRL+ALT+SHIFT+LOGO+Return"},
      {49, PanelShortcut::cmdKey, "LOGO+space"},
      {33, PanelShortcut::controlKey, "CTRL+bracketleft"},
      {96, PanelShortcut::optionKey, "ALT+F5"},
      {18, PanelShortcut::shiftKey | PanelShortcut::controlKey, "CTRL+SHIFT+1"},
      {200, PanelShortcut::controlKey, std::nullopt}, // no key symbol known
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyCode);
    PanelShortcut shortcut;
    shortcut.keyCode = c.keyCode;
    shortcut.modifiers = c.modifiers;
    EXPECT_EQ(xdgShortcutTrigger(shortcut), c.trigger);
  }
}

} // namespace
} // namespace torvik::xdg_shortcut_trigger_test
