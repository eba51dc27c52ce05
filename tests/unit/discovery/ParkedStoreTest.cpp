#include "discovery/ParkedStore.h"

#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::parked_store_test {
namespace {

namespace fs = std::filesystem;

TEST(ParkedStore, FileNamesMapEveryOtherCharacterToOneHyphen) {
  EXPECT_EQ(ParkedStore::fileName("Claude Desktop"), "claude-desktop.json");
  EXPECT_EQ(ParkedStore::fileName("VS Code"), "vs-code.json");
  EXPECT_EQ(ParkedStore::fileName("Hermes \u00b7 work"), "hermes---work.json");
  EXPECT_EQ(ParkedStore::fileName("Ünïcödé 2"), "ünïcödé-2.json");
  EXPECT_EQ(ParkedStore::fileName("a/../b"), "a----b.json");
}

class ParkedStoreFiles : public ::testing::Test {
protected:
  test::TempHome home;
  fs::path dir() const { return home.paths().parkedDir(); }
  void store(const std::string& agent, const std::string& text) const {
    home.write((fs::path(".local/share/torvik/parked") / ParkedStore::fileName(agent)).string(), text);
  }
};

TEST_F(ParkedStoreFiles, MissingStoreReadsAsEmpty) {
  const auto result = ParkedStore::read("Cursor", dir());
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, ParkedStore::Contents{});
  EXPECT_TRUE(ParkedStore::entries("Cursor", "/c.json", dir()).empty());
}

TEST_F(ParkedStoreFiles, ReadsEntriesAndSkipsMalformedMembers) {
  store("Cursor", R"({
    "file": "/home/me/.cursor/mcp.json",
    "servers": {
      "a": {"raw": "{\"command\": \"x\"}", "after": "z", "before": 3, "extra": true},
      "b": {"raw": 5},
      "c": "not an object",
      "d": {"raw": "{}"}
    }
  })");
  const auto result = ParkedStore::read("Cursor", dir());
  ASSERT_TRUE(result);
  const auto& contents = *result;
  EXPECT_EQ(contents.file, "/home/me/.cursor/mcp.json");
  ASSERT_EQ(contents.servers.size(), 2u);
  EXPECT_EQ(contents.servers.at("a"),
            (ParkedStore::Entry{R"({"command": "x"})", ParkedStore::Place{"z", std::nullopt}}));
  EXPECT_EQ(ParkedStore::entries("Cursor", "/home/me/.cursor/mcp.json", dir()),
            (std::map<std::string, std::string>{{"a", R"({"command": "x"})"}, {"d", "{}"}}));
}

TEST_F(ParkedStoreFiles, EntriesOfAnotherConfigFileAreNotListed) {
  store("Cursor", R"({"file": "/other.json", "servers": {"a": {"raw": "{}"}}})");
  EXPECT_TRUE(ParkedStore::entries("Cursor", "/home/me/.cursor/mcp.json", dir()).empty());
  store("VS Code", R"({"servers": {"a": {"raw": "{}"}}})");
  EXPECT_TRUE(ParkedStore::entries("VS Code", "/x.json", dir()).empty());
}

TEST_F(ParkedStoreFiles, UnreadableStoresFailReadButGiveNoEntries) {
  for (const char* text : {"[]", "null", "not json", ""}) {
    SCOPED_TRACE(text);
    store("Cursor", text);
    const auto result = ParkedStore::read("Cursor", dir());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ParkedStore::StoreError::unreadable());
    EXPECT_TRUE(ParkedStore::entries("Cursor", "", dir()).empty());
  }
  fs::remove(dir() / "cursor.json");
  fs::create_directories(dir() / "cursor.json");
  const auto folder = ParkedStore::read("Cursor", dir());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), ParkedStore::StoreError::unreadable());
}

} // namespace
} // namespace torvik::parked_store_test
