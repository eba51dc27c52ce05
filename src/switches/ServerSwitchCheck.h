#pragma once

#include "discovery/SwitchMechanism.h"
#include "formats/YAMLBlock.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

/// The checks of a server switch edit: the edited text is read again and must differ from the
/// text before exactly as the mechanism intends, and in nothing else.
namespace torvik::ServerSwitch {

/// True when `after` is an acceptable edit of `before`. `parkedValue` is the entry text that a
/// `parkOutside` edit put back into the file (absent otherwise).
bool verify(std::string_view before,
            std::string_view after,
            const SwitchMechanism& mechanism,
            std::string_view server,
            bool turnOn,
            const std::optional<std::string>& parkedValue);

/// Changes the parsed document in place to what a JSON mechanism's edit should produce; false
/// when it lacks the needed shape (always false for `yaml` and `toml`).
bool applyExpected(nlohmann::json& root,
                   const SwitchMechanism& mechanism,
                   std::string_view server,
                   bool turnOn,
                   const std::optional<std::string>& parkedValue);

/// True when Claude Code reads the settings text, and reads the server on its deny list exactly
/// when it is to be off (`turnOn` false): the state discovery will show after the edit.
bool claudeReadsSwitched(std::string_view settings, std::string_view server, bool turnOn);

/// True when `after` differs from `before` in at most one line on each side and has the same
/// number of lines or exactly one more.
bool changesAtMostOneLine(std::string_view before, std::string_view after);

/// The document with the "enabled" pairs of the entry under the section taken out.
YAMLBlock::Node
droppingEnabled(const YAMLBlock::Node& node, std::string_view section, std::string_view entry);

} // namespace torvik::ServerSwitch
