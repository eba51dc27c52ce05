#pragma once

#include <string>
#include <string_view>

namespace torvik::Text {

/// The text without spaces and tabs at either end (line breaks stay).
std::string_view trimSpacesAndTabs(std::string_view text);

/// The last component of a path as the platform's path type gives it: trailing slashes are
/// ignored, and "/" is its own last component.
std::string lastPathComponent(std::string_view path);

} // namespace torvik::Text
