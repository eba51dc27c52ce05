/*
 * Clears obsolete preference keys and one folder out of the data directory, then stores a flag
 * that makes later calls return at once.
 */
#include "model/TestCallLeftovers.h"

#include "model/AppPreferences.h"

#include <array>
#include <string_view>
#include <system_error>

namespace torvik::TestCallLeftovers {

namespace {

constexpr std::array<std::string_view, 4> kRetiredKeys = {"testCallsEnabled", "testCallSettings",
                                                          "testCallRecords", "testCallAgentLog"};

} // namespace

void remove(UserDefaults& store, const std::filesystem::path& directory) {
  if (store.contains(AppPreferences::Keys::kTestCallLeftoversRemoved)) {
    return;
  }
  for (std::string_view key : kRetiredKeys) {
    if (store.contains(key)) {
      store.removeObject(key);
    }
  }
  // Only a real folder: a file or link of that name is not ours.
  const std::filesystem::path folder = directory / "test-requests";
  // File system errors land in this code instead of being thrown, so a missing or locked folder
  // doesn't keep the flag below from being set.
  std::error_code ignored;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, ignored))) {
    std::filesystem::remove_all(folder, ignored);
  }
  // Set last, so a run cut short earlier starts over next time.
  store.set(AppPreferences::Keys::kTestCallLeftoversRemoved, true);
}

} // namespace torvik::TestCallLeftovers
