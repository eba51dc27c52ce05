#include "model/TestCallLeftovers.h"

#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::test_call_leftovers_test {
namespace {

constexpr std::string_view kFlag = AppPreferences::Keys::kTestCallLeftoversRemoved;

TEST(TestCallLeftovers, RemovesTheKeysAndTheFolderOnce) {
  test::TempHome home;
  const std::filesystem::path data = home.paths().dataDir();
  home.write(".local/share/torvik/test-requests/a/b.json", "{}");
  home.write(".local/share/torvik/status.json", "{}");
  MemoryDefaults store;
  for (std::string_view key :
       {"testCallsEnabled", "testCallSettings", "testCallRecords", "testCallAgentLog"}) {
    store.set(key, true);
  }
  store.set("appTheme", "dark");

  TestCallLeftovers::remove(store, data);
  EXPECT_EQ(store.dictionaryRepresentation(),
            (DefaultsValue::Dictionary{{"appTheme", DefaultsValue("dark")},
                                       {std::string(kFlag), DefaultsValue(true)}}));
  EXPECT_FALSE(std::filesystem::exists(data / "test-requests"));
  EXPECT_TRUE(std::filesystem::exists(data / "status.json"));

  // Once done, a later start leaves everything alone.
  store.set("testCallsEnabled", true);
  std::filesystem::create_directories(data / "test-requests");
  TestCallLeftovers::remove(store, data);
  EXPECT_TRUE(store.contains("testCallsEnabled"));
  EXPECT_TRUE(std::filesystem::exists(data / "test-requests"));
}

TEST(TestCallLeftovers, SetsTheFlagWithNothingToRemoveAndLeavesWhatIsNotAFolder) {
  test::TempHome home;
  const std::filesystem::path outside = home.write("elsewhere/keep.txt", "keep");
  std::filesystem::create_directories(home.paths().dataDir());
  std::filesystem::create_directory_symlink(outside.parent_path(), home.paths().dataDir() / "test-requests");
  MemoryDefaults store;
  TestCallLeftovers::remove(store, home.paths().dataDir());
  EXPECT_EQ(store.boolean(kFlag), true);
  EXPECT_TRUE(std::filesystem::exists(outside));

  MemoryDefaults fresh;
  TestCallLeftovers::remove(fresh, home.path() / "no such folder");
  EXPECT_EQ(fresh.boolean(kFlag), true);
}

} // namespace
} // namespace torvik::test_call_leftovers_test
