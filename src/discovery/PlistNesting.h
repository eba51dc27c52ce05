#pragma once

#include <cstddef>
#include <string_view>

/// A check made before a property list is handed to libplist, whose readers recurse once per
/// nesting level and expand every reference of a binary list anew: deep nesting would overflow
/// the stack and shared references could make the tree grow exponentially.
namespace torvik::PlistNesting {

/// Containers may nest at most this deep.
inline constexpr int kMaxDepth = 256;
/// A binary list may expand to at most this many values.
inline constexpr std::size_t kMaxValues = 1'000'000;

/// True when the bytes (a binary list starting with "bplist00", otherwise XML) nest no deeper
/// than `kMaxDepth` and, for a binary list, expand to at most `kMaxValues` values without
/// cycles. A malformed binary list is refused as well.
bool isSafe(std::string_view bytes);

} // namespace torvik::PlistNesting
