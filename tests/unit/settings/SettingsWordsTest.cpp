// The settings window's tabs and the About tab's version line.
#include "settings/AboutText.h"
#include "settings/SettingsTab.h"

#include <gtest/gtest.h>

namespace torvik::settings_words_test {
namespace {

// The list of titles fixes the order of the tabs, and the loop checks that each raw value leads
// back to its own tab.
TEST(SettingsTab, TabsKeepTheirOrderAndNames) {
  std::vector<std::string> titles;
  for (const SettingsTab tab : kAllSettingsTabs) {
    titles.emplace_back(title(tab));
    EXPECT_EQ(settingsTabFromRaw(rawValue(tab)), tab);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"General", "Servers", "Agents", "Connect", "About"}));
  // A title is not a raw value: the word shown to the user must not be accepted as a stored tab.
  EXPECT_FALSE(settingsTabFromRaw("General").has_value());
  EXPECT_FALSE(settingsTabFromRaw("").has_value());
}

// A build that is empty counts as missing and leaves out the brackets. A missing version reads as
// 0, so the line has a number even without one.
TEST(AboutText, TheVersionLineNamesTheBuildOnlyWhenThereIsOne) {
  struct Case {
    std::optional<std::string> version;
    std::optional<std::string> build;
    const char* line;
  };
  const Case cases[] = {
      {"1.11.0", "342", "Version 1.11.0 (342)"},  {"1.11.0", "", "Version 1.11.0"},
      {"1.11.0", std::nullopt, "Version 1.11.0"}, {std::nullopt, "342", "Version 0 (342)"},
      {std::nullopt, std::nullopt, "Version 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AboutText::versionLine(c.version, c.build), c.line);
  }
}

} // namespace
} // namespace torvik::settings_words_test
