#pragma once

// Working parts of the YAML block reader, shared by its source files only.

#include "formats/YAMLBlock.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik::YAMLBlock::detail {

/// A blank that separates YAML tokens on one line.
inline bool isSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

/// Nesting of block nodes and of flow collections beyond this is not read.
inline constexpr int kMaxDepth = 64;
/// A quoted scalar or a flow collection may run on over at most this many further lines.
inline constexpr std::size_t kMaxRunOnLines = 50;

/// Spaces, tabs and the other Unicode space separators; never line breaks.
bool isBlankCodePoint(char32_t c);
/// The text without blanks at either end.
std::string_view trimmed(std::string_view text);
/// The text without leading blanks.
std::string_view trimmedFront(std::string_view text);
/// The text without leading spaces and tabs.
std::string_view dropSpacesAndTabs(std::string_view text);
/// True when the text holds only blanks.
bool isBlank(std::string_view text);
/// "-" alone, or "-" followed by a space or a tab.
bool isSequenceItem(std::string_view rest);

/// A key, the colon after it and the value text after the colon.
struct KeySplit {
  std::string key;
  std::string_view value;
};
/// Splits "key: value"; nothing when the text holds no key.
std::optional<KeySplit> splitKey(std::string_view rest);

/// The text before a comment ("#" first or after a space or tab), trimmed, and whether there
/// was one. Quotes are not considered.
std::pair<std::string_view, bool> stripComment(std::string_view text);

/// Index of the closing quote in the text after an opening quote; nothing when there is none.
std::optional<std::size_t> closingQuote(std::string_view text, bool isDouble);
/// Resolves the escapes of a double-quoted scalar.
std::string unescape(std::string_view text);
/// Turns each doubled single quote into one.
std::string undoubleSingleQuotes(std::string_view text);
/// Joins the lines of a quoted scalar (the first after the opening quote, the last before the
/// closing quote) the way YAML folds them.
std::string foldQuoted(std::vector<std::string_view> pieces, bool isDouble);
/// Joins the content lines of a folded block scalar.
std::string foldBlock(const std::vector<std::string>& lines);

/// The header of a block scalar: "|" or ">", then an optional chomping indicator and an
/// optional indentation digit in either order.
struct BlockHeader {
  bool literal = true;               ///< "|" (true) or ">" (false)
  char chomp = 0;                    ///< '-', '+' or 0 for clip
  std::optional<int> explicitIndent; ///< 1 to 9
};
/// Reads a block-scalar header; nothing when it is not valid.
std::optional<BlockHeader> blockHeader(std::string_view text);

/// Removes a comment from one line of a flow collection, outside quotes, and trims it.
std::string_view stripFlowComment(std::string_view line);

/// Tracks whether a flow collection spread over lines is complete.
struct FlowBalance {
  int depth = 0;
  char quote = 0;       ///< the quote character of an open quoted run
  bool escaped = false; ///< the previous character was an escaping backslash
  char previous = '[';  ///< the previous character (the start counts as after "[")

  /// Feeds more text; true once the outermost bracket has been closed.
  bool feed(std::string_view text);
};

/// Reads one flow value from the start of the text; nothing when it cannot be read.
std::optional<Node> readFlow(std::string_view text);

/// The reader of block structure over the prepared lines of one text.
class Parser {
public:
  explicit Parser(std::string_view text);

  /// The root node; nothing when the text has no content line.
  std::optional<Node> root();

private:
  bool isSignificant(std::size_t index) const;
  std::optional<std::size_t> nextSignificant(std::size_t from) const;
  void skip(long deeperThan);

  Node block(long indent, long parent);
  Node mapping(long indent);
  Node sequence(long indent);
  Node nested(long parent, bool allowLevelList);
  Node inlineValue(std::string owned, long parent, bool levelList);
  Node plain(std::string_view text, long parent);
  std::optional<Node> quoted(std::string_view text, bool isDouble);
  Node blockScalar(const BlockHeader& header, long parent);
  std::optional<Node> flow(std::string_view text);

  std::vector<std::string> m_lines;
  std::size_t m_pos = 0;
  int m_depth = 0;
  bool m_endsWithNewline = false;
};

} // namespace torvik::YAMLBlock::detail
