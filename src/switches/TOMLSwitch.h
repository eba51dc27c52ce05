#pragma once

#include "platform/Expected.h"
#include "switches/EditRefusal.h"

#include <string>
#include <string_view>

/// Turns one server of an agent's TOML config off or on through the `enabled` line of its
/// `[mcp_servers.<name>]` table, leaving every other line as it was.
namespace torvik::TOMLSwitch {

/// The text with the server's `enabled` set: an existing `enabled = …` line gets the new word,
/// else turning off adds "enabled = false" right under the table's header and turning on changes
/// nothing. Refused, with what was met and where, when the text has no `[mcp_servers.<server>]`
/// header (the server is then an inline table, written with dotted keys, an array of tables, or
/// not there), its `enabled` is a dotted key or runs over lines, or a carriage return ends no
/// line.
Expected<std::string, EditRefusal> setEnabled(bool enabled, std::string_view server, std::string_view text);

} // namespace torvik::TOMLSwitch
