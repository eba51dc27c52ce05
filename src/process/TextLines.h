#pragma once

#include <string_view>
#include <vector>

/// Line splitting shared by the output framing and the standard-error texts.
namespace torvik::TextLines {

/// The pieces between newline characters (LF, CR, CR LF, VT, FF, NEL, LS, PS), empty ones
/// included. The views point into the text.
std::vector<std::string_view> split(std::string_view text);

} // namespace torvik::TextLines
