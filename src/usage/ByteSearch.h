#pragma once

#include <string_view>

namespace torvik::ByteSearch {

/// The first occurrence of `needle` in `haystack`, or null; an empty needle is found at the
/// start. Made for a short needle that is rare in long text, such as the MCP tool marker in a
/// history: most of a refresh over a large history is spent here.
const char* find(std::string_view haystack, std::string_view needle);

} // namespace torvik::ByteSearch
