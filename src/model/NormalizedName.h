#pragma once

#include <string>
#include <string_view>

namespace torvik {

/// The key under which server names (and tool names in usage counts) are compared everywhere:
/// the name as it reads (the characters that draw nothing taken out, as `VisibleText` takes them
/// out), lower-cased, keeping only the characters that are letters or numbers of any script.
/// "My-Server_2" gives "myserver2". A name without any letter or number is its own key as it
/// reads ("🚀" gives "🚀"); only a name that shows nothing gives the empty text.
std::string normalizedName(std::string_view name);

} // namespace torvik
