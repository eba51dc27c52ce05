#pragma once

// Byte-level helpers of the span editor, shared by its source files only. Spans count code
// points; edits map the few positions they need to byte offsets and splice bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::JSONSpanEditor::detail {

/// One replacement: the bytes from `from` up to `to` give way to `insert`.
struct Splice {
  std::size_t from = 0;
  std::size_t to = 0;
  std::string insert;
};

/// The byte offsets of code-point positions in valid UTF-8 text, all found in one pass. A
/// position past the end maps to the text's size.
std::vector<std::size_t> byteOffsets(std::string_view text, const std::vector<std::size_t>& codePoints);

/// The text with the splices applied; they must not overlap. Nothing outside them changes.
std::string applySplices(std::string_view text, std::vector<Splice> splices);

/// The line break an edit writes: CR LF when the text holds that pair anywhere, else LF.
std::string_view lineBreak(std::string_view text);

/// The spaces and tabs before the byte offset when only they stand between it and the start of
/// its line; nothing when something else does.
std::optional<std::string> lineIndentAt(std::string_view text, std::size_t byte);

/// The spaces and tabs that begin the line holding the byte offset.
std::string leadingWhitespaceAt(std::string_view text, std::size_t byte);

/// Space, tab, line feed or carriage return: the whitespace of the span parser.
inline bool isJSONWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// The first byte offset at or after `from` (and before `limit`) that is not JSON whitespace;
/// `limit` when there is none.
std::size_t skipWhitespace(std::string_view text, std::size_t from, std::size_t limit);

} // namespace torvik::JSONSpanEditor::detail
