/*
 * Checks the one-time copy of settings from a former preferences file into the current store. The
 * former file is real JSON in a temporary home, while the target is held in memory. A flag in the
 * target marks the copy as done, and it is set even when nothing was copied, so a later call
 * changes nothing.
 */
#include "model/SettingsMigration.h"

#include "model/AppPreferences.h"
#include "platform/JsonFileDefaults.h"
#include "platform/MemoryDefaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::settings_migration_test {
namespace {

namespace Keys = AppPreferences::Keys;

class SettingsMigrationTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto former = JsonFileDefaults::open(folder(), "com.quabel.app");
    former->set("appTheme", "glass");
    former->set("hiddenServers", DefaultsValue::strings({"a", "b"}));
    former->set("differsAcknowledged", DefaultsValue::Dictionary{{"x", DefaultsValue::strings({"f"})}});
    former->set("probeInterval", 3600);
    former->set("usageWindow", 7);
    former->set("welcomeShown", true); // not one of the copied keys
    // Keeps the file's text so that a test can compare it after the copy and show that the source
    // was not written to.
    m_formerFile = home.read(".config/torvik/com.quabel.app.json");
  }
  std::filesystem::path folder() const { return home.paths().preferencesDir(); }
  void migrate(UserDefaults& store) const {
    SettingsMigration::migrateIfNeeded(SettingsMigration::kFormerDomain, store, folder());
  }

  test::TempHome home;
  std::string m_formerFile;
};

TEST_F(SettingsMigrationTest, CopiesTheEightKeysUnchangedOnce) {
  MemoryDefaults store;
  migrate(store);
  EXPECT_EQ(store.string("appTheme"), "glass");
  EXPECT_EQ(store.stringArray("hiddenServers"), (std::vector<std::string>{"a", "b"}));
  // The older dictionary form is copied as it is, and still reads.
  EXPECT_TRUE(store.object("differsAcknowledged")->as<DefaultsValue::Dictionary>());
  EXPECT_EQ(AppPreferences::loadDiffersAcknowledged(store).at("x"), std::vector<std::string>{"f"});
  EXPECT_EQ(store.integer("probeInterval"), 3600);
  EXPECT_EQ(store.integer("usageWindow"), 7);
  EXPECT_FALSE(store.contains("welcomeShown"));
  // SetUp writes no panelFilter, so the copy must not invent an entry or a default for it.
  EXPECT_FALSE(store.contains("panelFilter"));
  EXPECT_EQ(store.boolean(Keys::kMigratedFromQUABEL), true);
  // The former suite is only read.
  EXPECT_EQ(home.read(".config/torvik/com.quabel.app.json"), m_formerFile);

  // A later start copies nothing again, even when the user has changed the value since.
  store.removeObject("appTheme");
  migrate(store);
  EXPECT_FALSE(store.contains("appTheme"));
}

TEST_F(SettingsMigrationTest, NeverOverwritesSettingsOfTheCurrentProduct) {
  MemoryDefaults store;
  store.set("usageWindow", 30); // the last of the eight keys looked at
  migrate(store);
  // One existing setting blocks the whole copy, not just its own key. Comparing the full
  // dictionary shows that appTheme and the others were not filled in around it.
  EXPECT_EQ(store.dictionaryRepresentation(),
            (DefaultsValue::Dictionary{{"usageWindow", DefaultsValue(30)},
                                       {std::string(Keys::kMigratedFromQUABEL), DefaultsValue(true)}}));
}

TEST_F(SettingsMigrationTest, AnyValueUnderTheFlagMeansDone) {
  MemoryDefaults store;
  // A string is no valid boolean, yet its presence alone counts. The value is not corrected to
  // true either.
  store.set(Keys::kMigratedFromQUABEL, "odd");
  migrate(store);
  EXPECT_EQ(store.dictionaryRepresentation().size(), 1u);
  EXPECT_EQ(store.string(Keys::kMigratedFromQUABEL), "odd");
}

TEST_F(SettingsMigrationTest, AMissingOrUnopenableFormerSuiteStillSetsTheFlag) {
  // The first domain has no file and the second is no usable suite name. Both must end like a
  // finished copy, or each start would try again.
  for (std::string_view domain : {"com.absent.app", "../not a suite"}) {
    SCOPED_TRACE(domain);
    MemoryDefaults store;
    SettingsMigration::migrateIfNeeded(domain, store, folder());
    EXPECT_EQ(store.dictionaryRepresentation(),
              (DefaultsValue::Dictionary{{std::string(Keys::kMigratedFromQUABEL), DefaultsValue(true)}}));
  }
  // Looking for a former suite must not create its file.
  EXPECT_FALSE(std::filesystem::exists(folder() / "com.absent.app.json"));
}

} // namespace
} // namespace torvik::settings_migration_test
