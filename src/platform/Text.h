#pragma once

#include <string>
#include <string_view>

namespace torvik::Text {

/// Spaces, tabs and the other Unicode space separators (Zs); never line breaks.
bool isBlank(char32_t c);

/// The text without blanks (see isBlank) at its start.
std::string_view trimBlanksFront(std::string_view text);

/// The text without blanks (see isBlank) at either end. A malformed byte is no blank.
std::string_view trimBlanks(std::string_view text);

/// The text without spaces and tabs at either end (line breaks stay).
std::string_view trimSpacesAndTabs(std::string_view text);

/// The last component of a path as the platform's path type gives it: trailing slashes are
/// ignored, and "/" is its own last component.
std::string lastPathComponent(std::string_view path);

} // namespace torvik::Text
