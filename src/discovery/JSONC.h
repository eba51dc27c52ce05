#pragma once

#include <string>
#include <string_view>

/// JSON as editors write it, with comments and trailing commas.
namespace torvik::JSONC {

/// The text with "//" and "/* */" comments and trailing commas before "]" or "}" removed, so a
/// strict JSON reader accepts it. Strings are copied untouched; an unclosed block comment or a
/// final line comment removes the rest of the text.
std::string plainJSON(std::string_view text);

} // namespace torvik::JSONC
