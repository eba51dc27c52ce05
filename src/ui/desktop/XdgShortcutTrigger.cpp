/*
 * Looks up the key's symbol name first, since without one there is no trigger, then puts the
 * prefix of each held modifier before it.
 */
#include "ui/desktop/XdgShortcutTrigger.h"

// Xlib only names key symbols here; its macros must not reach other files.
#include <X11/Xlib.h>

namespace torvik {

std::optional<std::string> xdgShortcutTrigger(const PanelShortcut& shortcut) {
  const std::optional<uint32_t> keySym = PanelShortcut::x11KeySym(shortcut.keyCode);
  const char* name = keySym ? XKeysymToString(*keySym) : nullptr;
  if (!name) {
    return std::nullopt;
  }
  std::string trigger;
  // Table order is output order: Control and Shift with the symbol "m" give "CTRL+SHIFT+m".
  const std::pair<uint32_t, const char*> modifiers[] = {
      {PanelShortcut::controlKey, "CTRL+"},
      {PanelShortcut::optionKey, "ALT+"},
      {PanelShortcut::shiftKey, "SHIFT+"},
      {PanelShortcut::cmdKey, "LOGO+"},
  };
  for (const auto& [mask, text] : modifiers) {
    if (shortcut.modifiers & mask) {
      trigger += text;
    }
  }
  return trigger + name;
}

} // namespace torvik
