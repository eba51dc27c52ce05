#pragma once

namespace torvik {

/// The overall state shown by the tray icon; the health engine computes it.
enum class AggregateState { allHealthy, attention, degradedOrUnknown, broken };

} // namespace torvik
