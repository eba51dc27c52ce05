#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvik::NameParts {

/// The text cut at every occurrence of the separator, left to right, empty parts kept:
/// "a__b" by "__" gives "a", "b"; "" gives one empty part.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

/// The parts joined with the separator between them.
std::string join(const std::vector<std::string_view>& parts, std::string_view separator);

} // namespace torvik::NameParts
