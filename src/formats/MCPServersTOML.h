#pragma once

#include "model/DiscoveredEntry.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A small line-based reader of the `[mcp_servers.<name>]` tables that agents keep in TOML,
/// and the text helpers the TOML switches edit lines with. Not a general TOML parser: it reads
/// exactly the constructs those files use and skips everything else, never failing.
///
/// Characters are user-perceived characters: a quote or "#" followed by a combining mark is
/// not syntax. Positions are byte offsets into the UTF-8 text.
namespace torvik::MCPServersTOML {

/// Server name → raw entry (a JSON object; see `RawEntry`). Order carries no meaning.
using ServerTable = std::map<std::string, RawEntry>;

/// The servers of a TOML text. Entries hold "command", "url", "type" (texts), "args" and any
/// other key spread over several lines as an array (lists of texts), "env" and "headers"
/// (objects of texts). A server whose `enabled` is anything but the bare word true carries
/// `offMarkerKey` when `includingOff` is true and is left out otherwise. Keys are read as Codex
/// reads them, whether a table's header or a dotted key names their path (`[mcp_servers.a.env]`,
/// `env.FOO = …` in `[mcp_servers.a]`, `a.command = …` in `[mcp_servers]`); a key that TOML finds
/// defined twice (in two spellings, or inline and dotted) is read as every key written twice: the
/// later value wins, and the maps gather.
ServerTable servers(std::string_view toml, bool includingOff);

/// The servers of a TOML text as discovered entries (switched-off ones included, with their
/// marker); nothing when the text declares no server.
std::optional<std::vector<DiscoveredEntry>> shapeEntries(std::string_view toml);

/// The line up to, not including, the first "#" outside quotes; nothing is trimmed.
std::string stripComment(std::string_view line);

/// The number of "[" minus the number of "]" outside quotes (braces are not counted).
long bracketDepth(std::string_view text);

/// Every quoted string of the text in order, decoded; everything unquoted is skipped. A string
/// that is never closed runs to the end of the text.
std::vector<std::string> parseInlineArray(std::string_view text);

/// The parts of a dotted key: quotes group (and are dropped), every part is trimmed and kept
/// even when empty.
std::vector<std::string> splitKey(std::string_view dottedKey);

/// Byte offset of the first occurrence of the character outside quotes.
std::optional<std::size_t> firstUnquotedIndex(char character, std::string_view text);

} // namespace torvik::MCPServersTOML
