#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The one-line texts distilled from a child's standard error for failure reasons. Lengths count
/// user-perceived characters.
namespace torvik::StderrText {

/// The captured head and tail as one text. When nothing was dropped between them they are simply
/// joined. When bytes were dropped, the partial lines on either side of the gap are left out and
/// a line "…" stands in their place; a side without a line break keeps its piece, with the "…"
/// against it. The gap falls between characters: a character that the cut split is left out on
/// either side, and so are the combining marks at the start of the tail whose base was dropped.
/// Invalid UTF-8 reads as U+FFFD.
std::string joined(std::string_view head, std::string_view tail, bool dropped);

/// True for a line that says nothing: only punctuation, symbols and white space, a stack frame
/// ("at …"), or a Node.js version banner.
bool isNoise(std::string_view line);

/// The last `maxLines` non-empty lines (without noise unless `raw`) of a masked text, joined by
/// single spaces; longer than `maxLength` characters: cut there (never inside a mask), or before
/// the word the limit falls in when a blank comes before it, and "…" appended.
std::string tail(std::string_view text, std::size_t maxLines, std::size_t maxLength, bool raw);

/// The first line of a masked text that names an error ("SomethingError:", "error:", "panic:"),
/// else the first traceback header, cut like tail.
std::optional<std::string> firstErrorLine(std::string_view text, std::size_t maxLength);

/// The server's last words: the text is masked as a whole with the server's `known` values and by
/// shape (`SecretMask::scrub`, which also sees the pieces of values beside the gap's "…"); then
/// the filtered tail, with the error line in front when the tail does not already hold it; the
/// raw tail when neither exists.
std::string reason(std::string_view text,
                   std::size_t maxTailLines,
                   std::size_t maxLength,
                   const std::vector<std::string>& known);

} // namespace torvik::StderrText
