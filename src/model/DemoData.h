#pragma once

#include "model/TextMap.h"
#include "platform/UserDefaults.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::DemoData {

/// The suite name of the demo run's settings.
inline constexpr std::string_view kSuiteName = "com.torvik.app.demo";

/// True when the launch arguments hold "--demo" or TORVIK_DEMO is "1".
bool isActive(const std::vector<std::string>& arguments, const TextMap& environment);

/// An empty store for a demo run. It lives only in memory, so every demo run starts empty and
/// nothing of it reaches the disk.
std::shared_ptr<UserDefaults> makeThrowawayDefaults();

} // namespace torvik::DemoData
