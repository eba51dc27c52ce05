#pragma once

#include <cstdint>
#include <optional>

namespace torvik {

/// How far back call counts reach; the raw value is what the preferences store.
enum class UsageWindow : int { off = 0, sevenDays = 7, thirtyDays = 30, allTime = -1 };

/// 0, 7, 30 or -1.
inline int rawValue(UsageWindow window) {
  return static_cast<int>(window);
}
/// The window of exactly one of the raw values; any other integer gives nothing.
std::optional<UsageWindow> usageWindowFromRaw(int64_t raw);

} // namespace torvik
