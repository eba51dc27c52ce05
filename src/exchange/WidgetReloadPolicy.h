#pragma once

#include "exchange/TorvikWidgetSnapshot.h"

#include <optional>

/// Which snapshot changes the widgets show: reloads are a scarce budget, spent only on those.
namespace torvik::WidgetReloadPolicy {

/// True without a previous snapshot, or when anything the widgets draw differs (the time
/// written, the running check and the interval are not drawn).
bool displayDiffers(const std::optional<TorvikWidgetSnapshot>& previous, const TorvikWidgetSnapshot& next);

} // namespace torvik::WidgetReloadPolicy
