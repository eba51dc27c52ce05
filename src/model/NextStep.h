#pragma once

#include "model/ServerGroup.h"

#include <optional>
#include <string>
#include <string_view>

/// One line of advice: what the user should do next about a failing server.
namespace torvik::NextStep {

/// The advice for a failure reason; `remote` when the server is reached over the network.
/// Only the reason's head (the text before the first " — ", trimmed) is matched, first rule wins.
std::string line(std::string_view reason, bool remote);

/// The advice for a group: from its first issue when it fails, the comparison hint when a healthy
/// group's setups differ, none otherwise.
std::optional<std::string> line(const ServerGroup& group);

} // namespace torvik::NextStep
