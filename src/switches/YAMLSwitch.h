#pragma once

#include "platform/Expected.h"
#include "switches/EditRefusal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Turns one entry under a top-level section of an agent's YAML config off or on through its
/// `enabled:` line, leaving every other line as it was; and the line-level reading that the YAML
/// tool-list editor shares. Indentation counts leading spaces only: a tab is never indentation,
/// and a tab in the lines walked makes the edit refuse.
namespace torvik::YAMLSwitch {

/// The line without its comment: from the first "#" outside quotes that stands first or right
/// after a space (not after a tab). A backslash escapes the next character inside double quotes,
/// as YAML reads them (and as the flow lists the editors write them); single quotes have no
/// escapes. Nothing is trimmed.
std::string stripComment(std::string_view line);

/// The text with the entry's `enabled:` set: an existing `enabled:` line at the entry's first
/// child level gets the new word, else turning off adds "enabled: false" right under the entry
/// line and turning on changes nothing. Refused, with what was met and where, when there is no
/// top-level `section:` line, no `entry:` block line at the section's first level, a tab in the
/// lines walked, nothing indented under the entry (a flow map on the entry's own line), or an
/// `enabled:` value that is not one plain word on its line (nor empty with no block below it). A
/// byte order mark stays.
Expected<std::string, EditRefusal>
setEnabled(bool enabled, std::string_view entry, std::string_view section, std::string_view text);

/// The refusal of a text that breaks a line other than at a line feed (with or without a carriage
/// return before it), naming that line; nothing when it breaks lines only there. YAML also breaks
/// lines at a lone carriage return, U+0085, U+2028 and U+2029, which the line editors would read
/// inside one line: they leave such a text alone.
std::optional<EditRefusal> lineBreakRefusal(std::string_view text);

/// The refusal of a value written on a key's line where the editors want a block below the key or
/// one plain word: what it starts with says what it is (a mapping in braces, a list in brackets,
/// an anchor or alias, a tag, a block scalar); anything else is no plain word.
EditRefusal valueRefusal(std::string_view value, std::string_view key, std::size_t lineIndex);

/// A line that holds more than blanks and is no comment line.
bool isContentLine(std::string_view line);

/// The lines as the editors read them: a line inside a value begun on an earlier line (a quoted
/// scalar or a flow collection that runs over lines, which YAML allows at any indentation, or a
/// deeper line of a plain or block scalar) reads as an empty line, so it is never taken for a key,
/// an entry or the end of a block. A comment line ends a plain scalar at any indentation. A byte
/// order mark that starts the first line is no part of it.
std::vector<std::string> readable(const std::vector<std::string>& lines);

/// For each line, whether it lies inside a value begun on an earlier line (the lines `readable`
/// empties); blank lines never do.
std::vector<bool> insideValues(const std::vector<std::string>& lines);

/// The text without surrounding quotes: trimmed, then one pair of matching `"` or `'` removed from
/// a text longer than one character, its escapes (or doubled single quotes) read as YAML reads
/// them, so that a quoted key is the same key as the plain one however it is spelled.
std::string unquote(std::string_view text);

/// The key of a line that ends with ":" after its comment is stripped (a key opening a block),
/// unquoted; nothing for any other line.
std::optional<std::string> blockKey(std::string_view line);

/// Where the key of a line's text ends: its first ":" followed by a blank or the end (a ":" glued
/// to more text, as in `cmd:0x`, belongs to a plain word); nothing without one.
std::optional<std::size_t> keyColon(std::string_view text);

/// The unquoted key before the key's ":" of a line (`keyColon`), with or without a value after it.
std::optional<std::string> lineKey(std::string_view line);

/// Nothing when the lines under the entry line (in lines as `readable` gives them), at the first
/// level below it, are all keys of one mapping: each a `key:` line, or a `- item` line of a list
/// whose key line stands at that same level just before. Else the refusal of the first line that
/// is not: an entry that is a list, a flow collection, or uses `? key` lines, anchors, aliases or
/// tags there, is no mapping a line editor may add a key to.
std::optional<EditRefusal> keysOnlyRefusal(const std::vector<std::string>& lines,
                                           std::string_view entry,
                                           std::size_t entryLine,
                                           std::size_t entryIndent);

/// Where an entry stands: its line and its indentation.
struct EntryLine {
  std::size_t line = 0;
  std::size_t indent = 0;
};

/// The entry line of `entry` at the first level under the top-level `section:` line, in lines
/// as `readable` gives them; refused when either is missing or written with its value on its own
/// line, a content line on the way holds a tab, or the section or the entry is written twice
/// (readers disagree on which one counts).
Expected<EntryLine, EditRefusal>
findEntry(const std::vector<std::string>& lines, std::string_view section, std::string_view entry);

} // namespace torvik::YAMLSwitch
