#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torvik::URLReference {

/// Resolves a URI reference against an absolute base URL (RFC 3986, section 5.2): an absolute
/// reference stands for itself, a path takes the base's scheme and authority. Nothing when either
/// text cannot be a URI reference or the base has no scheme.
std::optional<std::string> resolve(std::string_view base, std::string_view reference);

/// Removes "." and ".." segments from a path (RFC 3986, section 5.2.4).
std::string removeDotSegments(std::string_view path);

} // namespace torvik::URLReference
