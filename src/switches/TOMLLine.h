#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What the TOML editors read of one line, read once per line text: an edit reads the file,
/// changes one line and reads the result again to check it, so nearly every line is read many
/// times over, and each reading walks the line's characters (grapheme clusters) several times.
namespace torvik::TOMLLine {

struct Facts {
  std::string content; ///< the line without its line end and its comment
  std::size_t trimmedFrom = 0;
  std::size_t trimmedTo = 0; ///< the content without blanks around it: [trimmedFrom, trimmedTo)
  /// The table name of a header line (one that starts with "[" and has a "]") split into its key
  /// parts; none for other lines.
  std::optional<std::vector<std::string>> header;
  bool arrayOfTables = false;        ///< the header starts with "[["
  bool headerUnclosed = false;       ///< the line starts with "[" but has no "]"
  std::optional<std::size_t> equals; ///< the first unquoted "=" of the content
  std::string keyText;               ///< the content before that "=", blanks around it trimmed
  std::vector<std::string> keyParts; ///< that key split into its dotted parts
  std::string value;                 ///< the content after that "=", blanks around it trimmed
  long valueDepth = 0;               ///< brackets the value leaves open
  long contentDepth = 0;             ///< brackets the whole content leaves open

  std::string_view trimmed() const {
    return std::string_view(content).substr(trimmedFrom, trimmedTo - trimmedFrom);
  }
};

/// The facts of one line (a carriage return that ends it is ignored). The reference stays
/// valid until the next call on the same thread.
const Facts& of(std::string_view line);

} // namespace torvik::TOMLLine
