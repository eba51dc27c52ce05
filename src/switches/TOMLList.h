#pragma once

#include "formats/TOMLSyntax.h"
#include "platform/Expected.h"
#include "switches/EditRefusal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Finds and sets one array-of-strings key of one TOML table (such as `disabled_tools` in
/// `[mcp_servers.<name>]`, or a server's key in `[disabled_mcp_tools]`), changing only the key's
/// line. Refuses every layout it does not edit safely, saying what it met and where: the table
/// given by dotted keys or inline,
/// a table or key written twice, an array-of-tables header, a multi-line array as the value, a
/// sub-table named after the key, or a carriage return that ends no line.
namespace torvik::TOMLList {

/// What a search found. Line indices count from 0.
struct Found {
  std::vector<std::string> items;      ///< the array's strings in order; empty without the key
  std::optional<std::size_t> line;     ///< the key's line
  std::optional<std::size_t> header;   ///< the table's header line
  std::optional<std::size_t> lastLine; ///< the table's last line that is neither blank nor comment

  bool operator==(const Found&) const = default;
};

/// The key's array in the table (given as its key parts). With `tableMayBeMissing`, a text
/// without the table gives an empty result instead of a refusal.
Expected<Found, EditRefusal> find(std::string_view text,
                                  const std::vector<std::string>& table,
                                  std::string_view key,
                                  bool tableMayBeMissing);

/// Why a text (as its lines) has no `[table]` header to edit: where else the table is written
/// (an array of tables, an inline table, dotted keys), or that it is not there. `table` is not
/// empty.
EditRefusal missingTable(const std::vector<TOMLSyntax::Line>& lines, const std::vector<std::string>& table);

/// The text with the key set to the items: its line rewritten (indentation and comment kept),
/// deleted for no items, added after the table's last line, or appended with a new table when
/// `tableMayBeMissing` allows it. Refused when `find` refuses, or when the result would not read
/// back with these items.
Expected<std::string, EditRefusal> set(const std::vector<std::string>& items,
                                       std::string_view text,
                                       const std::vector<std::string>& table,
                                       std::string_view key,
                                       bool tableMayBeMissing);

/// As `set`, but no items write the key with an empty array rather than take its line out: for
/// a list whose absence means something else than its emptiness (an allow list, which allows
/// nothing when empty and everything when missing).
Expected<std::string, EditRefusal> setKeepingEmpty(const std::vector<std::string>& items,
                                                   std::string_view text,
                                                   const std::vector<std::string>& table,
                                                   std::string_view key);

/// True when the text may stand as a bare key: ASCII letters, digits, "-" and "_", not empty.
bool isBare(std::string_view text);

/// The text as a TOML basic string: quote and backslash escaped, and every control character
/// (tab, line feed and DEL included) written as an escape.
std::string quoted(std::string_view text);

} // namespace torvik::TOMLList
