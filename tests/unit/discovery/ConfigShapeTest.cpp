/*
 * Checks the shapes that turn a config file into server entries. A shape reads either text through
 * parse or raw bytes through parseData, and answers nullopt when the content is not its own. The
 * fixtures are run against every shape in ConfigShape::all, so that trying them in turn on an
 * unknown file gives one clear answer.
 */
#include "discovery/ConfigShape.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::config_shape_test {
namespace {

TEST(ConfigShape, NamesAndOrder) {
  struct Case {
    ConfigShape shape;
    std::string_view id;
    bool readsData;
  };
  // Case is spelled out in each row because the loop deduces its list type from the elements,
  // which bare braces would not allow.
  for (const Case& c :
       {Case{ConfigShape::json, "json", false}, Case{ConfigShape::jsonMCPServersOnly, "json", false},
        Case{ConfigShape::mcpServersTOML, "mcp-servers-toml", false},
        Case{ConfigShape::gooseYAML, "goose-yaml", false},
        Case{ConfigShape::mcpServersYAML, "mcp-servers-yaml", false},
        Case{ConfigShape::grokBotSettings, "grokbot-settings", true},
        Case{ConfigShape::tinycastDefaults, "tinycast-defaults", true}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.shape.id(), c.id);
    EXPECT_EQ(c.shape.readsData(), c.readsData);
  }
  // Both have the id "json", so code that must tell them apart has to compare the shapes and not
  // their ids.
  EXPECT_NE(ConfigShape::json, ConfigShape::jsonMCPServersOnly);
  EXPECT_EQ(ConfigShape::all,
            (std::array<ConfigShape, 4>{ConfigShape::json, ConfigShape::mcpServersTOML,
                                        ConfigShape::gooseYAML, ConfigShape::mcpServersYAML}));
}

// Each agent file is read by its own shape and by no other of the shapes tried on unknown files.
TEST(ConfigShape, EachFixtureIsReadByItsShapeOnly) {
  struct Case {
    const char* file;
    ConfigShape shape;
    std::size_t entries;
  };
  const std::vector<Case> cases = {
      {"formats/claude-user.json", ConfigShape::json, 3},
      {"formats/vscode-mcp.jsonc", ConfigShape::json, 2},
      {"formats/lone-surrogate-mcp.jsonc", ConfigShape::json, 2}, // as the agents' JavaScript reads it
      {"formats/cursor-mcp.json", ConfigShape::json, 4},
      {"formats/codex-config.toml", ConfigShape::mcpServersTOML, 3},
      {"formats/goose-config.yaml", ConfigShape::gooseYAML, 3},
      {"formats/hermes-config.yaml", ConfigShape::mcpServersYAML, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = test::fixture(c.file);
    for (const ConfigShape& shape : ConfigShape::all) {
      const auto entries = shape.parse(text);
      if (shape == c.shape) {
        // Ends the test before the next line would read through an empty optional.
        ASSERT_TRUE(entries);
        EXPECT_EQ(entries->size(), c.entries);
      } else {
        // Expects no value at all, which is different from a list without entries.
        EXPECT_EQ(entries, std::nullopt) << shape.id();
      }
    }
    EXPECT_EQ(c.shape.parseData(text), std::nullopt);
  }
}

// The wrong call gives nullopt even for a matching file, so a caller has to pick parse or
// parseData by readsData().
TEST(ConfigShape, ByteShapesReadOnlyBytes) {
  const std::string grok = test::fixture("formats/grokbot-settings.json");
  EXPECT_EQ(ConfigShape::grokBotSettings.parse(grok), std::nullopt);
  EXPECT_TRUE(ConfigShape::grokBotSettings.parseData(grok));
  const std::string tinycast = test::fixture("formats/tinycast-prefs.plist");
  EXPECT_EQ(ConfigShape::tinycastDefaults.parse(tinycast), std::nullopt);
  EXPECT_TRUE(ConfigShape::tinycastDefaults.parseData(tinycast));
}

TEST(ConfigShape, JsonOnlyShapeIgnoresGenericKeys) {
  const std::string opencode = test::fixture("formats/opencode.json");
  EXPECT_TRUE(ConfigShape::json.parse(opencode));
  // The same text is refused once only the mcpServers key is allowed.
  EXPECT_EQ(ConfigShape::jsonMCPServersOnly.parse(opencode), std::nullopt);
}

TEST(ConfigShape, ShapesNeverGiveAnEmptyList) {
  for (const ConfigShape& shape : ConfigShape::all) {
    SCOPED_TRACE(shape.id());
    // These inputs have nothing in them, a key without servers, or an entry that is a bare number.
    // All give nullopt, so a returned list has at least one entry.
    for (const char* text : {"", "{}", "mcp_servers:\n", "extensions:\n  e: 1\n", "[mcp_servers]\n"}) {
      EXPECT_EQ(shape.parse(text), std::nullopt);
    }
  }
}

} // namespace
} // namespace torvik::config_shape_test
