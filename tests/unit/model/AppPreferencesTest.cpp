#include "model/AppPreferences.h"

#include "platform/JsonFileDefaults.h"
#include "platform/MemoryDefaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::app_preferences_test {
namespace {

namespace Keys = AppPreferences::Keys;

TEST(AppPreferences, NameListsAreStoredSortedInPlainStringOrder) {
  MemoryDefaults store;
  using Save = void (*)(const std::set<std::string>&, UserDefaults&);
  const std::vector<std::pair<Save, std::string_view>> savers = {
      {AppPreferences::saveHiddenServers, Keys::kHiddenServers},
      {AppPreferences::savePausedServers, Keys::kPausedServers},
      {AppPreferences::savePinnedServers, Keys::kPinnedServers},
      {AppPreferences::saveAllowedScanFiles, Keys::kAllowedScanFiles},
  };
  for (const auto& [save, key] : savers) {
    SCOPED_TRACE(key);
    save({"b", "a", "C", "é"}, store);
    EXPECT_EQ(store.stringArray(key), (std::vector<std::string>{"C", "a", "b", "é"}));
    save({}, store);
    EXPECT_EQ(store.stringArray(key), std::vector<std::string>{});
  }
}

TEST(AppPreferences, DiffersAcknowledgedRoundTripsAsCompactSortedJSON) {
  MemoryDefaults store;
  AppPreferences::saveDiffersAcknowledged({{"zeta", {"f2", "f1"}}, {"alpha", {}}}, store);
  EXPECT_EQ(store.string(Keys::kDiffersAcknowledged), R"({"alpha":[],"zeta":["f1","f2"]})");
  EXPECT_EQ(AppPreferences::loadDiffersAcknowledged(store),
            (std::map<std::string, std::vector<std::string>>{{"alpha", {}}, {"zeta", {"f1", "f2"}}}));
}

TEST(AppPreferences, DiffersAcknowledgedReadsWhatItCanAndOtherwiseNothing) {
  using Lists = std::map<std::string, std::vector<std::string>>;
  struct Case {
    std::string name;
    std::optional<DefaultsValue> stored;
    Lists expected;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt, {}},
      {"not JSON", DefaultsValue("{oops"), {}},
      {"JSON array", DefaultsValue(R"(["a"])"), {}},
      {"a list holds a number", DefaultsValue(R"({"a":["x"],"b":[1]})"), {}},
      {"unsorted text", DefaultsValue(R"({"a":["y","x"]})"), {{"a", {"x", "y"}}}},
      {"older dictionary form",
       DefaultsValue(
           DefaultsValue::Dictionary{{"kept", DefaultsValue::strings({"y", "x"})},
                                     {"dropped", DefaultsValue(3)},
                                     {"mixed", DefaultsValue::Array{DefaultsValue("x"), DefaultsValue(1)}}}),
       {{"kept", {"x", "y"}}}},
      {"another type", DefaultsValue(5), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDefaults store;
    if (c.stored) {
      store.set(Keys::kDiffersAcknowledged, *c.stored);
    }
    EXPECT_EQ(AppPreferences::loadDiffersAcknowledged(store), c.expected);
  }
}

TEST(AppPreferences, HostAppPortsKeepOnlyIntegerKeys) {
  using Ports = std::map<int64_t, std::string>;
  struct Case {
    std::string name;
    std::optional<DefaultsValue> stored;
    Ports expected;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt, {}},
      {"port, word and empty key",
       DefaultsValue(R"({"6274":"Tinycast","word":"X","":"Y"})"),
       {{6274, "Tinycast"}}},
      {"signs", DefaultsValue(R"({"+80":"A","-1":"B","+-2":"C","1 ":"D"})"), {{80, "A"}, {-1, "B"}}},
      {"beyond 64 bits", DefaultsValue(R"({"99999999999999999999":"A"})"), {}},
      {"a value is not text", DefaultsValue(R"({"80":"A","81":3})"), {}},
      {"the written spelling wins",
       DefaultsValue(R"({"05":"Old","5":"New","007":"A","07":"B"})"),
       {{5, "New"}, {7, "A"}}},
      {"not text", DefaultsValue(DefaultsValue::textDictionary({{"80", "A"}})), {}},
      {"not JSON", DefaultsValue("80=A"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDefaults store;
    if (c.stored) {
      store.set(Keys::kHostAppPorts, *c.stored);
    }
    EXPECT_EQ(AppPreferences::loadHostAppPorts(store), c.expected);
  }
}

TEST(AppPreferences, HostAppPortsRoundTrip) {
  MemoryDefaults store;
  const std::map<int64_t, std::string> ports = {{6274, "Tinycast"}, {80, "Web \"App\""}, {-3, "odd"}};
  AppPreferences::saveHostAppPorts(ports, store);
  EXPECT_EQ(store.string(Keys::kHostAppPorts), R"({"-3":"odd","6274":"Tinycast","80":"Web \"App\""})");
  EXPECT_EQ(AppPreferences::loadHostAppPorts(store), ports);
}

TEST(AppPreferences, FlagsAndWindowsReadTheirDefaultsWhenAbsentOrOfAnotherType) {
  struct Case {
    std::string name;
    std::optional<DefaultsValue> stored;
    bool showManagedOnline;
    bool openPanelHotKey;
    UsageWindow window;
    ProbeInterval interval;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt, true, true, UsageWindow::off, ProbeInterval::fifteenMinutes},
      {"false", DefaultsValue(false), false, false, UsageWindow::off, ProbeInterval::fifteenMinutes},
      {"true", DefaultsValue(true), true, true, UsageWindow::off, ProbeInterval::fifteenMinutes},
      {"7", DefaultsValue(7), true, true, UsageWindow::sevenDays, ProbeInterval::oneMinute},
      {"30", DefaultsValue(30), true, true, UsageWindow::thirtyDays, ProbeInterval::oneMinute},
      {"-1", DefaultsValue(-1), true, true, UsageWindow::allTime, ProbeInterval::fifteenMinutes},
      {"14", DefaultsValue(14), true, true, UsageWindow::off, ProbeInterval::oneMinute},
      {"0", DefaultsValue(0), true, true, UsageWindow::off, ProbeInterval::manual},
      {"300", DefaultsValue(300), true, true, UsageWindow::off, ProbeInterval::fiveMinutes},
      {"real", DefaultsValue(30.0), true, true, UsageWindow::off, ProbeInterval::fifteenMinutes},
      {"text", DefaultsValue("30"), true, true, UsageWindow::off, ProbeInterval::fifteenMinutes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDefaults store;
    if (c.stored) {
      for (std::string_view key :
           {Keys::kShowManagedOnline, Keys::kOpenPanelHotKey, Keys::kUsageWindow, Keys::kProbeInterval}) {
        store.set(key, *c.stored);
      }
    }
    EXPECT_EQ(AppPreferences::loadShowManagedOnline(store), c.showManagedOnline);
    EXPECT_EQ(AppPreferences::loadOpenPanelHotKey(store), c.openPanelHotKey);
    EXPECT_EQ(AppPreferences::loadUsageWindow(store), c.window);
    EXPECT_EQ(AppPreferences::loadProbeInterval(store), c.interval);
  }
}

TEST(AppPreferences, ManagedOnlineNamesDropEntriesThatAreOnlySpacesAndTabs) {
  MemoryDefaults store;
  AppPreferences::saveManagedOnlineNames(
      {{"blank", "  "}, {"tabs", "\t \t"}, {"empty", ""}, {"kept", " github, linear "}, {"newline", "\n"}},
      store);
  EXPECT_EQ(store.stringDictionary(Keys::kManagedOnlineServerNames),
            (std::map<std::string, std::string>{{"kept", " github, linear "}, {"newline", "\n"}}));
}

TEST(AppPreferences, TheStoreIsTheThrowAwayOneOnlyInDemoMode) {
  test::TempHome home;
  const std::shared_ptr<UserDefaults> standard = AppPreferences::openStandardDefaults(home.paths());
  ASSERT_TRUE(standard);
  EXPECT_EQ(standard->suiteName(), "com.torvik.app");
  standard->set(Keys::kAppTheme, "dark");
  // Written in the background: on the disk once flushed.
  auto* file = dynamic_cast<JsonFileDefaults*>(standard.get());
  ASSERT_NE(file, nullptr);
  file->flush();
  EXPECT_TRUE(std::filesystem::exists(home.path() / ".config/torvik/com.torvik.app.json"));

  EXPECT_EQ(AppPreferences::makeStore({"torvik"}, {{"TORVIK_DEMO", "0"}}, standard), standard);

  for (const auto& [arguments, environment] : std::vector<std::pair<std::vector<std::string>, TextMap>>{
           {{"torvik", "--demo"}, {}}, {{"torvik"}, {{"TORVIK_DEMO", "1"}}}}) {
    const std::shared_ptr<UserDefaults> demo = AppPreferences::makeStore(arguments, environment, standard);
    ASSERT_NE(demo, standard);
    EXPECT_EQ(demo->suiteName(), "com.torvik.app.demo");
    EXPECT_FALSE(demo->contains(Keys::kAppTheme));
    demo->set(Keys::kAppTheme, "light");
    EXPECT_EQ(standard->string(Keys::kAppTheme), "dark");
  }
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config/torvik/com.torvik.app.demo.json"));
}

} // namespace
} // namespace torvik::app_preferences_test
