#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Turns one server of an agent's TOML config off or on through the `enabled` line of its
/// `[mcp_servers.<name>]` table, leaving every other line as it was.
namespace torvik::TOMLSwitch {

/// The text with the server's `enabled` set: an existing `enabled = …` line gets the new word,
/// else turning off adds "enabled = false" right under the table's header and turning on changes
/// nothing. Nothing when the text has no `[mcp_servers.<server>]` header (the server is then an
/// inline table, written with dotted keys, or not there), or a carriage return that ends no line.
std::optional<std::string> setEnabled(bool enabled, std::string_view server, std::string_view text);

} // namespace torvik::TOMLSwitch
