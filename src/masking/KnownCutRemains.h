#pragma once

#include <cstddef>
#include <string_view>

// What a cut can leave of an escape, a control sequence or a wrapped line beside a piece of a
// value; not for use outside SecretMask.
namespace torvik::SecretMask::detail {

/// The most bytes that a cut can leave between a piece of a value and the cut's mark: a character,
/// then the beginning of HTML's longest reference name.
inline constexpr std::size_t kLongestLeftByCut = 40;
/// Whether `between` can be what a cut left between the piece of a value before it and its mark:
/// a letter whose mark it took, the beginning of an escape ("\\u00", "%4", "&#x3", "\\30", "'\\'")
/// or of a terminal's control sequence ("\x1b[3"), a space of a wrapped line.
bool isLeftBeforeCut(std::string_view between);
/// The same after the mark: the end of an escape ("00e4", "t;") or of a control sequence ("3m"),
/// a line's indentation, a mark whose letter it took.
bool isLeftAfterCut(std::string_view between);

} // namespace torvik::SecretMask::detail
