/*
 * Checks how the servers parked for an agent are read back from that agent's JSON store. read()
 * gives the whole store or an error, and a missing file counts as an empty store. entries() gives
 * only names and raw texts, and only if the store belongs to the config file asked for.
 * recordsFile answers that question alone, and also accepts a store recorded under another home
 * folder. The fixture writes the stores into a temporary home.
 */
#include "discovery/ParkedStore.h"

#include "platform/Json.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace torvik::parked_store_test {
namespace {

namespace fs = std::filesystem;

TEST(ParkedStore, FileNamesMapEveryOtherCharacterToOneHyphen) {
  EXPECT_EQ(ParkedStore::fileName("Claude Desktop"), "claude-desktop.json");
  EXPECT_EQ(ParkedStore::fileName("VS Code"), "vs-code.json");
  // Runs are not folded: space, dot and space give three hyphens. The middle dot takes two bytes
  // in UTF-8 but gives one hyphen, so the mapping goes by character.
  EXPECT_EQ(ParkedStore::fileName("Hermes \u00b7 work"), "hermes---work.json");
  // Letters outside ASCII are kept and put in lower case too.
  EXPECT_EQ(ParkedStore::fileName("Ünïcödé 2"), "ünïcödé-2.json");
  // Slashes and dots are replaced as well, four characters by four hyphens, so the result stays a
  // single path component.
  EXPECT_EQ(ParkedStore::fileName("a/../b"), "a----b.json");
}

class ParkedStoreFiles : public ::testing::Test {
protected:
  test::TempHome home;
  fs::path dir() const { return home.paths().parkedDir(); }
  // The folder is spelled out instead of taken from dir(), so the tests that read a store back
  // also notice when the parked folder moves.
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
  // b is dropped because its raw is no text, c because it is no object. a stays: the number under
  // before is treated as absent and the unknown member extra is ignored.
  ASSERT_EQ(contents.servers.size(), 2u);
  EXPECT_EQ(contents.servers.at("a"),
            (ParkedStore::Entry{R"({"command": "x"})", ParkedStore::Place{"z", std::nullopt}}));
  // The raw text comes back as it was stored, with the space after its colon, and is not parsed
  // and written anew.
  EXPECT_EQ(ParkedStore::entries("Cursor", "/home/me/.cursor/mcp.json", dir()),
            (std::map<std::string, std::string>{{"a", R"({"command": "x"})"}, {"d", "{}"}}));
}

TEST_F(ParkedStoreFiles, EntriesOfAnotherConfigFileAreNotListed) {
  store("Cursor", R"({"file": "/other.json", "servers": {"a": {"raw": "{}"}}})");
  EXPECT_TRUE(ParkedStore::entries("Cursor", "/home/me/.cursor/mcp.json", dir()).empty());
  // A store that names no file is not taken to belong to the one asked for.
  store("VS Code", R"({"servers": {"a": {"raw": "{}"}}})");
  EXPECT_TRUE(ParkedStore::entries("VS Code", "/x.json", dir()).empty());
}

TEST_F(ParkedStoreFiles, UnreadableStoresFailReadButGiveNoEntries) {
  // An empty file is unreadable, unlike a missing one, and valid JSON that is no object is refused
  // too.
  for (const char* text : {"[]", "null", "not json", ""}) {
    SCOPED_TRACE(text);
    store("Cursor", text);
    const auto result = ParkedStore::read("Cursor", dir());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ParkedStore::StoreError::unreadable());
    // The failure is not visible here: entries() gives an empty map, so a caller that must tell a
    // broken store from an absent one needs read().
    EXPECT_TRUE(ParkedStore::entries("Cursor", "", dir()).empty());
  }
  // The file has to go first, since create_directories cannot put a folder where a file is. A
  // folder in that place is an error, not a missing store.
  fs::remove(dir() / "cursor.json");
  fs::create_directories(dir() / "cursor.json");
  const auto folder = ParkedStore::read("Cursor", dir());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), ParkedStore::StoreError::unreadable());
}

TEST_F(ParkedStoreFiles, ReadsTheLinesAnEntryStoodOnWhenTheyAreWhole) {
  store("Cursor", R"({"file": "/c.json", "servers": {
    "lined": {"raw": "{}", "lead": "  \"lined\": ", "trail": " // c\n", "level": " x"},
    "gap": {"raw": "{}", "lead": ", \"gap\": ", "trail": "", "gap": {"text": "", "after": "a"}},
    "half": {"raw": "{}", "lead": "  "},
    "halfGap": {"raw": "{}", "lead": "", "trail": "", "gap": {"after": "a"}},
    "commas": {"raw": "{}", "lead": "  \"commas\": ", "trail": " // c, d\n", "toComma": " /* z */ ",
               "previousToComma": " ", "level": "\t"},
    "older": {"raw": "{}", "lead": "  \"older\": ", "trail": ", // c\n"}
  }})");
  const auto result = ParkedStore::read("Cursor", dir());
  ASSERT_TRUE(result);
  const auto& servers = result->servers;
  // The level of this entry holds an x, so it is left out, while lead and trail still make a
  // record.
  EXPECT_EQ(servers.at("lined").lines, (ParkedStore::Lines{"  \"lined\": ", " // c\n"}));
  // An empty trail and an empty gap text count as present; only a missing one makes a record
  // incomplete.
  EXPECT_EQ(servers.at("gap").lines,
            (ParkedStore::Lines{", \"gap\": ", "", ParkedStore::Gap{"", "a", std::nullopt}}));
  // The level of indentation of its file then is kept where it is blanks alone.
  ParkedStore::Lines commas{"  \"commas\": ", " // c, d\n", std::nullopt, " /* z */ ", " "};
  commas.level = "\t";
  EXPECT_EQ(servers.at("commas").lines, commas);
  // An older torvik kept a trailing comma, right after the value, at the start of the trail.
  EXPECT_EQ(servers.at("older").lines, (ParkedStore::Lines{"  \"older\": ", " // c\n", std::nullopt, ""}));
  // Half a record is no record: such an entry goes back as an older torvik put it back.
  EXPECT_EQ(servers.at("half").lines, std::nullopt);
  // lead and trail are both there, but the gap lacks its text, and that alone drops the whole
  // record. The entry itself stays.
  EXPECT_EQ(servers.at("halfGap").lines, std::nullopt);
  EXPECT_EQ(servers.at("half").raw, "{}");
}

TEST_F(ParkedStoreFiles, AStoreBelongsToItsFileAlsoAfterTheHomeFolderMoved) {
  const std::string config = (home.path() / ".cursor/mcp.json").string();
  struct Case {
    const char* name;
    nlohmann::json recorded;
    bool belongs;
  };
  // A recorded fileInHome decides once the homes differ. Without it, the recorded file must end in
  // the config's path within the home, from a folder boundary on: /home/old/.cursor/mcp.json ends
  // in /.cursor/mcp.json, /home/old/x.cursor/mcp.json does not.
  const std::vector<Case> cases = {
      {"the same path", {{"file", config}}, true},
      {"another home, the same path in it",
       {{"file", "/home/old/.cursor/mcp.json"}, {"fileInHome", ".cursor/mcp.json"}},
       true},
      {"another home, recorded before the path in it was", {{"file", "/home/old/.cursor/mcp.json"}}, true},
      {"another home, another path in it",
       {{"file", "/home/old/.cursor/mcp.json"}, {"fileInHome", "project/.cursor/mcp.json"}},
       false},
      {"another file, recorded before the path in the home was",
       {{"file", "/home/old/project/mcp.json"}},
       false},
      {"a name that only ends alike", {{"file", "/home/old/x.cursor/mcp.json"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json text = c.recorded;
    // One server is enough to show through the size of entries(), 1 or 0, whether the store
    // belongs.
    text["servers"] = {{"a", {{"raw", "{}"}}}};
    store("Cursor", text.dump());
    const auto contents = ParkedStore::read("Cursor", dir());
    ASSERT_TRUE(contents);
    EXPECT_EQ(ParkedStore::recordsFile(*contents, config, dir()), c.belongs);
    EXPECT_EQ(ParkedStore::entries("Cursor", config, dir()).size(), c.belongs ? 1u : 0u);
  }
  // The home is known only where the parked folder lies where torvik keeps it.
  EXPECT_EQ(ParkedStore::homeOf(dir()), home.path());
  EXPECT_EQ(ParkedStore::homeOf(home.path() / "parked"), std::nullopt);
  EXPECT_EQ(ParkedStore::pathInHome(config, dir()), ".cursor/mcp.json");
  EXPECT_EQ(ParkedStore::pathInHome("/elsewhere/mcp.json", dir()), std::nullopt);
  // Without a known home there is no path in it, even for a file that does lie in the temporary
  // home.
  EXPECT_EQ(ParkedStore::pathInHome(config, home.path() / "parked"), std::nullopt);
  ParkedStore::Contents moved{"/home/old/.cursor/mcp.json", {}};
  // This recorded file matched the same config above. With the home unknown there is nothing to
  // compare beyond the full paths, and those differ.
  EXPECT_FALSE(ParkedStore::recordsFile(moved, config, home.path() / "parked"));
}

} // namespace
} // namespace torvik::parked_store_test
