#pragma once

#include <map>
#include <string>

namespace torvik {

/// A text-to-text map (environment variables, HTTP headers); equal when it holds the same pairs.
using TextMap = std::map<std::string, std::string>;

} // namespace torvik
