#pragma once

#include "status/TorvikWidgetSnapshot.h"

#include <optional>

/// Which snapshot changes the widgets show: reloads are a scarce budget, spent only on those.
namespace torvik::WidgetReloadPolicy {

/// True without a previous snapshot, or when anything the widgets draw differs (the time
/// written, the running check and the interval are not drawn).
bool displayDiffers(const std::optional<TorvikWidgetSnapshot>& previous, const TorvikWidgetSnapshot& next);

/// True when the widgets drawing `drawn` are to reload for `next`: it shows something else, its
/// interval gives another limit of age, or the drawn snapshot has grown half as old as the
/// widgets allow before they call it out of date.
/// Without the second rule a calm run at a short interval never reloads, and the widgets fade
/// and say they were not updated while the application writes a fresh file every minute.
bool reloadWanted(const std::optional<TorvikWidgetSnapshot>& drawn, const TorvikWidgetSnapshot& next);

} // namespace torvik::WidgetReloadPolicy
