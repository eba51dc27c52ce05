/*
 * Checks that each server named in the settings becomes an entry that says builtin and nothing
 * more, with no project path and no endpoint, and that input without a usable name gives nullopt,
 * not an empty list.
 */
#include "discovery/GrokBotConfig.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::grok_bot_config_test {
namespace {

TEST(GrokBotConfig, ListsEachNamedServerOnceAsBuiltIn) {
  const auto entries = GrokBotConfig::parse(test::fixture("formats/grokbot-settings.json"));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "filesystem");
  EXPECT_EQ((*entries)[1].name, "browser");
  for (const DiscoveredEntry& entry : *entries) {
    EXPECT_EQ(entry.entry, nlohmann::json({{"builtin", true}}));
    EXPECT_FALSE(entry.projectPath);
    EXPECT_FALSE(entry.hasEndpoint());
  }
}

TEST(GrokBotConfig, NothingWithoutNames) {
  // A blank name and a number do not count as names. The last text fails on its trailing comma.
  for (const char* bytes : {"", "[]", "{}", "{\"mcpBoxServers\": \"fs\"}", "{\"mcpBoxServers\": [\" \", 1]}",
                            "{\"mcpBoxServers\": [\"fs\"],}"}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(GrokBotConfig::parse(bytes), std::nullopt);
  }
}

} // namespace
} // namespace torvik::grok_bot_config_test
