#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// HTML's named character references; not for use outside SecretMask.
namespace torvik::SecretMask::detail {

/// The longest name of a reference, its semicolon included ("CounterClockwiseContourIntegral;").
inline constexpr std::size_t kLongestHTMLReferenceName = 32;

/// The characters (one, or a character and its mark) that a named reference stands for, by its
/// name with the semicolon ("auml;" for "ä"); nothing for a name that HTML does not know.
std::optional<std::string_view> htmlReference(std::string_view name);

} // namespace torvik::SecretMask::detail
