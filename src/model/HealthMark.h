#pragma once

#include "model/HealthState.h"
#include "model/ServerGroup.h"

#include <string>
#include <string_view>

/// The words of the health mark, the small glyph that stands for a health state wherever a
/// server, an agent or a connector is listed.
namespace torvik::HealthMark {

/// The spoken word of a mark that is given no word of its own: "Checking", "Healthy", "Slow",
/// "Broken", "Runs inside its app", "Paused", "Needs its app open", "Turned off".
std::string_view defaultLabel(HealthState state);

/// The one short state word of a server group, used by its rows, its card and the settings.
std::string word(const ServerGroup& group);

} // namespace torvik::HealthMark
