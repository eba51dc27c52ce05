#pragma once

#include "platform/Date.h"

#include <string>

namespace torvik::RelativeAge {

/// How long ago `since` was at `now`: "just now", "N min ago", "N h ago", "1 day ago" or
/// "N days ago" (whole units, truncated). A `since` in the future reads "just now".
std::string text(Date since, Date now);

} // namespace torvik::RelativeAge
