/*
 * Carries settings from one defaults suite into another at most once, with a flag in the target
 * store as the record. Each path that gets past the flag test ends by setting it.
 */
#include "model/SettingsMigration.h"

#include "model/AppPreferences.h"
#include "platform/JsonFileDefaults.h"

#include <array>

namespace torvik::SettingsMigration {

namespace {

namespace Keys = AppPreferences::Keys;

// Serves both as the list of what is copied and as the test for existing settings, so a key added
// here also blocks the copy when the new store already holds it.
constexpr std::array<std::string_view, 8> kCopiedKeys = {
    Keys::kAppTheme,      Keys::kHiddenServers,       Keys::kPausedServers,
    Keys::kPinnedServers, Keys::kDiffersAcknowledged, Keys::kPanelFilter,
    Keys::kProbeInterval, Keys::kUsageWindow};

} // namespace

void migrateIfNeeded(std::string_view oldDomain,
                     UserDefaults& newDefaults,
                     const std::filesystem::path& preferencesDir) {
  if (newDefaults.contains(Keys::kMigratedFromQUABEL)) {
    return;
  }
  for (std::string_view key : kCopiedKeys) {
    if (newDefaults.contains(key)) {
      newDefaults.set(Keys::kMigratedFromQUABEL, true);
      return;
    }
  }
  // Only read: the former suite's file is never written or removed.
  if (const auto former = JsonFileDefaults::open(preferencesDir, std::string(oldDomain))) {
    for (std::string_view key : kCopiedKeys) {
      if (std::optional<DefaultsValue> value = former->object(key)) {
        newDefaults.set(key, std::move(*value));
      }
    }
  }
  newDefaults.set(Keys::kMigratedFromQUABEL, true);
}

} // namespace torvik::SettingsMigration
