#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Line handling shared by the TOML and YAML editors: a text is split at line feeds and joined
/// again with line feeds, and a carriage return that ends a line is ignored when the line is read
/// and kept when it is written back, so files with CRLF line ends keep them.
namespace torvik::ConfigLines {

/// The lines of the text, split at line feeds; a final line feed gives a last, empty line, so
/// `join(split(text)) == text`.
std::vector<std::string> split(std::string_view text);

/// The same lines as views into the text, for a reader that copies none of them.
std::vector<std::string_view> views(std::string_view text);

/// True when every carriage return of the text ends a line, right before its line feed. A lone
/// one is no line break to these editors, and TOML allows it nowhere; YAML reads it as a break.
bool carriageReturnsEndLines(std::string_view text);

/// The line (from 0) of the first carriage return that ends no line; nothing when there is none.
std::optional<std::size_t> loneCarriageReturnLine(std::string_view text);

/// The line (from 0) the byte at the offset stands on.
std::size_t lineAt(std::string_view text, std::size_t offset);

/// The lines joined with line feeds.
std::string join(const std::vector<std::string>& lines);

/// Puts the lines in after line `after`. After the last line of a text that ends without a line
/// break, the last of them goes in without the carriage return it would end with: the text still
/// ends without a line break, and no carriage return stands alone at its end (YAML reads one as a
/// line break, TOML refuses it).
void insert(std::vector<std::string>& lines, std::size_t after, std::vector<std::string> inserted);

/// Takes a line out with its line break. The last line of a text that ends without a line break
/// has none: the break before it goes, carriage return included, so that the text still ends
/// without one and no carriage return is left on its own at the end.
void erase(std::vector<std::string>& lines, std::size_t at);

/// Takes out every line of the indices (sorted or not, repeats allowed) as `erase` would one by
/// one, in a single pass: a list of thousands of items goes without moving the lines after it
/// once per item.
void erase(std::vector<std::string>& lines, const std::vector<std::size_t>& at);

/// The line without the carriage return that may end it.
std::string_view body(std::string_view line);

/// "\r" when the line ends with a carriage return, else "".
std::string_view carriageReturn(std::string_view line);

/// Strips a line's comment: the line up to, not including, where its comment starts.
using CommentStripper = std::string (*)(std::string_view line);

/// The line with the value after its first `separator` replaced: what comes before the separator
/// stays, then one space, the value, two spaces and the comment when there was one, and the
/// carriage return when there was one. A line without the separator comes back unchanged.
std::string
replacingValue(std::string_view line, char separator, std::string_view value, CommentStripper strip);

/// How many lines an edit touched on each side.
struct ChangedLines {
  std::size_t prefix = 0;  ///< the common leading lines
  std::size_t suffix = 0;  ///< the common trailing lines after them
  std::size_t removed = 0; ///< lines of the old text between the common leading and trailing runs
  std::size_t added = 0;   ///< lines of the new text between them
};

/// Splits both texts at every line feed, takes away the longest common run of leading lines,
/// then the longest common run of trailing lines of what remains (never reaching into the
/// leading run on either side), and counts what is left on each side.
ChangedLines changedLines(std::string_view before, std::string_view after);

/// The comment a stripper removes from the line (from the "#" on), trimmed of blanks.
std::string comment(std::string_view line, CommentStripper strip);

} // namespace torvik::ConfigLines
