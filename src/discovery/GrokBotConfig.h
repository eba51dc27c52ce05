#pragma once

#include "model/DiscoveredEntry.h"

#include <optional>
#include <string_view>
#include <vector>

/// The reader of the Grok Bot settings file, which lists server names only.
namespace torvik::GrokBotConfig {

/// One built-in entry per distinct name of the "mcpBoxServers" list; nothing when there is
/// none. These servers are run by the app itself, with nothing in the file to start them by.
std::optional<std::vector<DiscoveredEntry>> parse(std::string_view bytes);

} // namespace torvik::GrokBotConfig
