#pragma once

#include <string>
#include <string_view>

namespace torvik {

/// The key under which server names (and tool names in usage counts) are compared everywhere:
/// lower-cased, keeping only the characters that are letters or numbers of any script.
/// "My-Server_2" gives "myserver2"; a name of symbols only gives the empty text.
std::string normalizedName(std::string_view name);

} // namespace torvik
