#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The one-line texts distilled from a child's standard error for failure reasons. Lengths count
/// user-perceived characters.
namespace torvik::StderrText {

/// The captured head and tail as one text. When nothing was dropped between them they are simply
/// joined. When bytes were dropped, the partial lines on either side of the gap are left out and
/// a line "…" stands in their place; a side without a line break keeps its piece, with the "…"
/// against it. Invalid UTF-8 reads as U+FFFD.
std::string joined(std::string_view head, std::string_view tail, bool dropped);

/// True for a line that says nothing: only punctuation, symbols and white space, a stack frame
/// ("at …"), or a Node.js version banner.
bool isNoise(std::string_view line);

/// The last `maxLines` non-empty lines (without noise unless `raw`), joined by single spaces;
/// longer than `maxLength` characters: cut there, or before the word the limit falls in when a
/// blank comes before it, and "…" appended.
std::string tail(std::string_view text, std::size_t maxLines, std::size_t maxLength, bool raw);

/// The first line that names an error ("SomethingError:", "error:", "panic:"), else the first
/// traceback header, cut like tail.
std::optional<std::string> firstErrorLine(std::string_view text, std::size_t maxLength);

/// The server's last words: the filtered tail, with the error line in front when the tail does
/// not already hold it; the raw tail when neither exists.
std::string reason(std::string_view text, std::size_t maxTailLines, std::size_t maxLength);

} // namespace torvik::StderrText
