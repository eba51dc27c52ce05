#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The line structure of a TOML text as a TOML reader sees it: which lines are table headers,
/// which begin a key's value, and which only carry on a value begun above (inside a multi-line
/// string, array or inline table), so that such a line is never taken for a header, a key or the
/// end of a table. TOML's syntax characters are ASCII and never part of a longer UTF-8 sequence,
/// so the text is read byte by byte, as TOML readers read it.
namespace torvik::TOMLSyntax {

/// The parts of a key: bare, "basic" (escapes decoded) or 'literal' parts joined by dots, with
/// spaces or tabs around the dots and the whole; nothing when the text is no key. A key is the
/// same in all three spellings: `enabled`, `"enabled"` and `'enabled'` give the one part enabled.
std::optional<std::vector<std::string>> keyParts(std::string_view text);

enum class LineKind : std::uint8_t {
  blank,        ///< nothing but spaces, tabs and a comment
  header,       ///< `[table]` or `[[array of tables]]`
  keyValue,     ///< `key = value`; the value may go on in later lines
  continuation, ///< a line inside a value begun on an earlier line
  other         ///< anything else, which no TOML reader accepts
};

/// One line as read.
struct Line {
  LineKind kind = LineKind::blank;
  /// The table's name of a header, the key of a key line; nothing when it is malformed.
  std::optional<std::vector<std::string>> key;
  bool arrayOfTables = false; ///< a header written `[[…]]`
  /// The line without its line end and its comment (a "#" inside a string is no comment).
  std::string text;
  /// A key line's value as far as this line holds it, without the comment, spaces and tabs
  /// around it.
  std::string value;
  bool continues = false; ///< the value (begun here or above) goes on in the next line
};

/// Every line of the text, split at line feeds; a carriage return that ends a line is ignored,
/// and so is a byte order mark that starts the text.
std::vector<Line> lines(std::string_view text);

} // namespace torvik::TOMLSyntax
