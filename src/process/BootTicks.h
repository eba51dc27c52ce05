#pragma once

#include "process/ProcessTable.h"

#include <cstdint>
#include <optional>

/// The kernel's clock of process start times: clock ticks since boot.
namespace torvik::BootTicks {

/// Now, in ticks since boot (CLOCK_BOOTTIME): a start time no later than any process started
/// after this call.
StartTime now();
/// Clock ticks per second.
uint64_t perSecond();
/// When the system booted, in whole seconds since 1970 ("btime" of /proc/stat).
std::optional<int64_t> bootSecondsSince1970();

} // namespace torvik::BootTicks
