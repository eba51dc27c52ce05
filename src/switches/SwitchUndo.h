#pragma once

#include "discovery/SwitchMechanism.h"
#include "switches/EditRefusal.h"
#include "switches/ToolSwitch.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Every switch is undone by its opposite. Before a planned step is offered, its opposite is run
/// on the step's result and must give back the text before the step, byte for byte, or with only
/// the differences the switches are documented to leave:
///
/// - `enabled` (TOML, YAML): the line is written as the switch writes any (the word, one space
///   after the separator, two before a kept comment); an `enabled` line that "off" added stays,
///   saying true.
/// - Cline's "disabled" and OpenCode's "enabled" / "disabled": each flag the entry had reads the
///   value the switch writes for the state it was in, and a flag "off" added stays, saying on.
/// - Claude Code's deny list: one "off" created, or found empty, stays as `[]`. Turned on, every
///   element naming the server goes; turned off again, one comes back at the list's end, as
///   torvik writes it.
/// - An entry parked inside its file comes back as the last one of its object, and the object
///   that keeps parked entries is written anew at the end where turning on took it out.
/// - An entry parked outside its file is checked where it is parked (`ParkOutside`): "off" by its
///   planned "on", whose differences the preview names; "on" by cutting the entry out again.
/// - Tools hidden and shown again: the list is written as its editor writes any (one line, in
///   the server's order); a list left empty goes, and with it a Hermes `tools:` that held
///   nothing else; Grok's `[disabled_mcp_tools]` table, added to hold the list, and Goose's
///   `available_tools: []` stay; Goose's shown tools, and those Codex's `enabled_tools` allowed,
///   return at the end of that list (written as its editor writes it); an empty
///   deny list goes, with a `permissions` it alone was in. Tools shown and hidden again come back
///   in the list as its editor writes it, where the editor adds a list when showing took it out.
/// - Codex with an `enabled_tools` allow list: a tool shown that `disabled_tools` hid goes off that
///   list; hidden again, it comes off `enabled_tools` instead, which Codex reads the same. The
///   preview says so (`toolStepNote`).
/// - The tool filter: the entry's `args` come back on one line, as the JSON writer writes them,
///   and an `args` the filter added stays, empty.
///
/// Each check is one more edit of the text, plus, only where the bytes do not come back as they
/// were, the documented text made from the text before.
namespace torvik::SwitchUndo {

/// The text that switching the server's entry on (`turnOn`) or off in `text` gives by its
/// mechanism; nothing when the edit is refused, and for entries parked outside their file, which
/// are switched where they are parked.
std::optional<std::string>
switched(std::string_view text, const SwitchMechanism& mechanism, std::string_view server, bool turnOn);

/// Nothing when the opposite of the server switch step from `before` to `after` gives `before`
/// back (or its documented difference); else the refusal that goes into the plan. A step that
/// changed nothing has nothing to undo. Entries parked outside their file are checked where they
/// are parked.
std::optional<EditRefusal> serverStep(std::string_view before,
                                      std::string_view after,
                                      const SwitchMechanism& mechanism,
                                      std::string_view server,
                                      bool turnOn);

/// The same for a tool switch step that hid `hide` and showed `show` (`before` absent: the file
/// was missing). The opposite hides again what the step showed and shows what it hid.
std::optional<EditRefusal> toolStep(const std::optional<std::string>& before,
                                    std::string_view after,
                                    ToolMechanism mechanism,
                                    std::string_view server,
                                    const ToolSwitch::Names& hide,
                                    const ToolSwitch::Names& show,
                                    const std::vector<std::string>& allTools);

/// What hiding the tools again will not give back as it was after a tool step that showed `show`
/// in `before`, for the preview; nothing when hiding them again gives the text back (or the
/// difference every such step leaves).
std::optional<std::string> toolStepNote(const std::optional<std::string>& before,
                                        ToolMechanism mechanism,
                                        std::string_view server,
                                        const ToolSwitch::Names& show,
                                        const std::vector<std::string>& allTools);

/// True when `back` is what hiding `names` in `before` (which hid `wasHidden`, none of `names`)
/// and showing them again gives: `before`, or its documented difference.
bool shownAgain(const std::string& before,
                const std::string& back,
                ToolMechanism mechanism,
                std::string_view server,
                const ToolSwitch::Names& wasHidden,
                const ToolSwitch::Names& names,
                const std::vector<std::string>& allTools);

/// The same for the tool filter put in front of the entry at [key][server] (`setUp`) or taken
/// away.
std::optional<EditRefusal> filterStep(std::string_view before,
                                      std::string_view after,
                                      std::string_view key,
                                      std::string_view server,
                                      bool setUp);

/// The refusal of a step from `before` to `after` whose opposite does not give `before` back,
/// at the key on the first line the step changed.
EditRefusal notUndone(std::string_view before, std::string_view after, std::string_view key);

} // namespace torvik::SwitchUndo
