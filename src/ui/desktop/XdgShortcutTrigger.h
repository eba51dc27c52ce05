#pragma once

#include "panel/PanelShortcut.h"

#include <optional>
#include <string>

namespace torvik {

/// The shortcut in the freedesktop shortcut-trigger format the desktop portal takes as a
/// preferred trigger: the modifiers CTRL, ALT, SHIFT and LOGO, then the key's X11 key symbol name,
/// joined by "+" ("CTRL+ALT+m"). None for a key without a key symbol.
std::optional<std::string> xdgShortcutTrigger(const PanelShortcut& shortcut);

} // namespace torvik
