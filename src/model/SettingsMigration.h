#pragma once

#include "platform/UserDefaults.h"

#include <filesystem>
#include <string_view>

namespace torvik::SettingsMigration {

/// The former product's defaults suite.
inline constexpr std::string_view kFormerDomain = "com.quabel.app";

/// Copies the settings of the former product's suite, read from the preferences folder, into
/// the store, once per store (flag "migratedFromQUABEL"). Only eight keys are copied, unchanged,
/// and only when the store holds none of them: the current product's settings are never
/// overwritten. Reports nothing; a suite that cannot be opened still sets the flag.
void migrateIfNeeded(std::string_view oldDomain,
                     UserDefaults& newDefaults,
                     const std::filesystem::path& preferencesDir);

} // namespace torvik::SettingsMigration
