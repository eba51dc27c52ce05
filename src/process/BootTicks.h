#pragma once

#include "process/ProcessTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The kernel's clock of process start times: clock ticks since boot.
namespace torvik::BootTicks {

/// Now, in ticks since boot (CLOCK_BOOTTIME): a start time no later than any process started
/// after this call.
StartTime now();
/// Clock ticks per second.
uint64_t perSecond();
/// When the system booted, in whole seconds since 1970 ("btime" of /proc/stat).
std::optional<int64_t> bootSecondsSince1970();
/// The kernel's id of this boot (/proc/sys/kernel/random/boot_id): start ticks and pids name a
/// process only within one boot. Nothing when it cannot be read.
std::optional<std::string> bootId();
/// The id in the text the kernel gives ("8a0b…-…\n"): 36 lower-case hexadecimal digits and
/// dashes, as the kernel writes a random UUID; nothing for any other text.
std::optional<std::string> bootIdFrom(std::string_view text);

} // namespace torvik::BootTicks
