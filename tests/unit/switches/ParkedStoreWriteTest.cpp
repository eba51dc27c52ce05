// Saving the parked store and the add / take-out cycles of the switch writer.
#include "switches/ParkedStoreWrite.h"

#include "platform/Json.h"
#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::parked_store_write_test {
namespace {

namespace fs = std::filesystem;
using ParkedStore::AddError;
using ParkedStore::Contents;
using ParkedStore::Entry;

// Googletest builds a new fixture object for each test, so home and dir are set up anew and tests
// may reuse the agent name "Cursor".
class ParkedStoreWrite : public ::testing::Test {
protected:
  // Must stay declared above dir: members are initialised in declaration order, and dir asks home
  // for its paths.
  test::TempHome home;
  fs::path dir = home.paths().parkedDir();

  Contents contents(const std::string& agent = "Cursor") const {
    return ParkedStore::read(agent, dir).value();
  }
  // Gives the stored text itself, for checks on layout and on keys that contents() does not show.
  // home.read is handed a path relative to the home, so the home's own path is cut off dir first.
  std::string file(const std::string& agent = "Cursor") const {
    return home.read((fs::relative(dir, home.path()) / ParkedStore::fileName(agent)).string());
  }
};

// The entries are handed over as b, then a, and the text must list a first. A neighbour that is
// not known is left out instead of written as null, and the entry's raw text is stored as one
// escaped string, which keeps its spelling.
TEST_F(ParkedStoreWrite, SavesSortedPrettyJSONThatReadsBack) {
  const Contents saved{
      "/home/u/.cursor/mcp.json",
      {{"b", Entry{"{\"url\": \"http://x/y\"}", {"a", std::nullopt}}}, {"a", Entry{"{}", {}}}}};
  ASSERT_TRUE(ParkedStore::save(saved, "Claude Desktop", dir));
  EXPECT_EQ(contents("Claude Desktop"), saved);
  EXPECT_EQ(file("Claude Desktop"), "{\n"
                                    "  \"file\": \"/home/u/.cursor/mcp.json\",\n"
                                    "  \"servers\": {\n"
                                    "    \"a\": {\n"
                                    "      \"raw\": \"{}\"\n"
                                    "    },\n"
                                    "    \"b\": {\n"
                                    "      \"after\": \"a\",\n"
                                    "      \"raw\": \"{\\\"url\\\": \\\"http://x/y\\\"}\"\n"
                                    "    }\n"
                                    "  }\n"
                                    "}");
  // The agent name "Claude Desktop" becomes claude-desktop.json. Masking with 07777 drops the file
  // type bits of st_mode, so the comparisons are exact: read and write for the owner on the file,
  // owner access alone on the directory.
  struct stat info {};
  ASSERT_EQ(::stat((dir / "claude-desktop.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // A plain file stands where the store's directory should be, so nothing can be created beneath
  // it and save has to report failure.
  home.write("blocked", "x");
  EXPECT_FALSE(ParkedStore::save(saved, "Cursor", home.path() / "blocked"));
}

TEST_F(ParkedStoreWrite, AddsEntriesOfOneConfigFileAtATime) {
  const ParkedEdit docs{"Cursor", "/a/mcp.json", "docs", "{\"command\": \"x\"}", {"first", std::nullopt}};
  // The result has two layers: the outer one tells whether the store took the addition, the inner
  // one holds the entry it replaced, which is empty here because docs was not parked before.
  EXPECT_EQ(ParkedStore::add(docs, dir).value(), std::nullopt);
  EXPECT_EQ(contents(),
            (Contents{"/a/mcp.json", {{"docs", Entry{"{\"command\": \"x\"}", {"first", std::nullopt}}}}}));

  // The same entry again, from another place: it takes the new place.
  ParkedEdit moved = docs;
  moved.place = {std::nullopt, "last"};
  // The entry handed back still has its old place after "first", while the store now holds the one
  // before "last".
  EXPECT_EQ(ParkedStore::add(moved, dir).value(), (Entry{"{\"command\": \"x\"}", {"first", std::nullopt}}));
  // Another server of the name: the one kept is the only copy of a server turned off, and stays.
  ParkedEdit replacing = docs;
  // Only the raw text differs from docs, so the text, not the place, decides between replacing and
  // refusing. The check below still finds command x before "last", so the refused call changed
  // nothing.
  replacing.raw = "{\"command\": \"y\"}";
  const auto kept = ParkedStore::add(replacing, dir);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().kind, AddError::Kind::keptAside);
  EXPECT_EQ(contents(),
            (Contents{"/a/mcp.json", {{"docs", Entry{"{\"command\": \"x\"}", {std::nullopt, "last"}}}}}));

  const ParkedEdit other{"Cursor", "/b/mcp.json", "other", "{}", {}};
  // The docs entry of /a/mcp.json is still in the store, so an entry of /b/mcp.json is refused,
  // and the error carries the path already recorded.
  const auto refused = ParkedStore::add(other, dir);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (AddError{AddError::Kind::otherFile, "/a/mcp.json"}));

  ParkedStore::takeOut("Cursor", "docs", dir);
  EXPECT_EQ(contents(), (Contents{"/a/mcp.json", {}})); // the file stays, with its recorded path
  ParkedStore::takeOut("Cursor", "docs", dir);          // nothing there: nothing happens
  // With no servers left, the recorded path no longer binds the store: the addition refused above
  // now goes through and replaces the path.
  ASSERT_TRUE(ParkedStore::add(other, dir));
  EXPECT_EQ(contents().file, "/b/mcp.json");
}

TEST_F(ParkedStoreWrite, SavesTheLinesAnEntryStoodOnAndThePathOfItsFileInTheHome) {
  ParkedStore::Lines lined{"\n    // docs\n    \"docs\": ", " // ours\n", std::nullopt, " /* z */ ", " "};
  lined.level = "\t";
  const ParkedStore::Lines gap{", \"a\": ", "", ParkedStore::Gap{"", "z", std::nullopt}};
  const std::string config = (home.path() / ".cursor/mcp.json").string();
  ASSERT_TRUE(ParkedStore::add({"Cursor", config, "docs", "{}", {"a", "b"}, lined}, dir));
  ASSERT_TRUE(ParkedStore::add({"Cursor", config, "a", "{}", {"z", std::nullopt}, gap}, dir));
  const Contents saved = contents();
  EXPECT_EQ(saved.file, config);
  EXPECT_EQ(saved.fileInHome, ".cursor/mcp.json");
  EXPECT_EQ(saved.servers.at("docs").lines, lined);
  EXPECT_EQ(saved.servers.at("a").lines, gap);
  // Written where older readers look, and their own keys beside it.
  const auto written = Json::parse(file());
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)["file"], config);
  // The third part of the gap is unset and has no key in the written object, whereas the empty
  // text is kept as an empty string.
  EXPECT_EQ((*written)["servers"]["a"]["gap"], (nlohmann::json{{"text", ""}, {"after", "z"}}));

  // The filter's rewrite of one entry's text keeps its lines.
  const auto rewritten = ParkedStore::text("docs", "{\"command\": \"y\"}", file());
  ASSERT_TRUE(rewritten);
  home.write(".local/share/torvik/parked/cursor.json", *rewritten);
  EXPECT_EQ(contents().servers.at("docs").lines, lined);
}

TEST_F(ParkedStoreWrite, AnEntryOfTheSameFileInAMovedHomeJoinsTheOthersUnderItsPathNow) {
  // No path within the home is saved here, so the match has to come from the full path:
  // /home/old/.cursor/mcp.json ends in .cursor/mcp.json, which is where config lies in the present
  // home.
  const ParkedStore::Contents before{"/home/old/.cursor/mcp.json", {{"docs", Entry{"{}", {}}}}};
  ASSERT_TRUE(ParkedStore::save(before, "Cursor", dir));
  const std::string config = (home.path() / ".cursor/mcp.json").string();
  ASSERT_TRUE(ParkedStore::add({"Cursor", config, "other", "{}", {}}, dir));
  EXPECT_EQ(contents(), (Contents{config,
                                  {{"docs", Entry{"{}", {}}}, {"other", Entry{"{}", {}}}},
                                  std::optional<std::string>(".cursor/mcp.json")}));
  // This path also ends in .cursor/mcp.json but lies under p within the home, so a shared ending
  // is not enough. The error names config, the path recorded by the addition before.
  const auto refused =
      ParkedStore::add({"Cursor", (home.path() / "p/.cursor/mcp.json").string(), "x", "{}", {}}, dir);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (AddError{AddError::Kind::otherFile, config}));
}

TEST_F(ParkedStoreWrite, UnreadableStoresRefuseAdditionsAndStayAsTheyAre) {
  // An array is valid JSON but not a store. Neither add nor takeOut may replace it with a fresh
  // store, as the unchanged text at the end shows.
  home.write(".local/share/torvik/parked/cursor.json", "[]");
  const auto refused = ParkedStore::add(ParkedEdit{"Cursor", "/a", "x", "{}", {}}, dir);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, AddError::Kind::unreadable);
  ParkedStore::takeOut("Cursor", "x", dir);
  EXPECT_EQ(file(), "[]");
}

TEST_F(ParkedStoreWrite, UndoingAnAdditionRestoresWhatItReplaced) {
  const Entry older{"{\"old\": true}", {std::nullopt, "b"}};
  ASSERT_TRUE(ParkedStore::save(Contents{"/a", {{"docs", older}, {"keep", Entry{"{}", {}}}}}, "Cursor", dir));
  const auto replaced =
      ParkedStore::add(ParkedEdit{"Cursor", "/a", "docs", "{\"old\": true}", {"a", "b"}}, dir);
  const auto added = ParkedStore::add(ParkedEdit{"Cursor", "/a", "fresh", "{}", {}}, dir);
  ASSERT_TRUE(replaced && added);
  // The additions are undone in reverse order. Nothing was replaced by fresh, so its undo removes
  // it; docs gets back the older entry, including its place before "b".
  ParkedStore::undoAdd("Cursor", "fresh", *added, dir);
  ParkedStore::undoAdd("Cursor", "docs", *replaced, dir);
  EXPECT_EQ(contents(), (Contents{"/a", {{"docs", older}, {"keep", Entry{"{}", {}}}}}));
}

TEST_F(ParkedStoreWrite, ReplacesOneEntrysTextKeepingEverythingElse) {
  const std::string store =
      R"({"file": "/a", "x": 1, "servers": {"docs": {"raw": "{}", "after": "a", "extra": [1]}, "b": {"raw": "{}"}}})";
  const auto replaced = ParkedStore::text("docs", "{\"command\": \"y\"}", store);
  ASSERT_TRUE(replaced);
  // Comparing parsed values leaves key order and spacing out of it: only the raw text of docs may
  // differ, while x and extra, which the store does not use here, survive.
  auto expected = *Json::parse(store);
  expected["servers"]["docs"]["raw"] = "{\"command\": \"y\"}";
  EXPECT_EQ(Json::parse(*replaced), expected);
  EXPECT_NE(replaced->find("\n    \"docs\": {"), std::string::npos); // written like a save
  // In turn: no JSON, a root that is no object, servers as a list, an entry that is a string, and
  // no entry of the name. Each gives no text at all, so a caller has nothing to write by mistake.
  for (const char* bad :
       {"", "[]", R"({"servers": []})", R"({"servers": {"docs": "x"}})", R"({"servers": {}})"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParkedStore::text("docs", "{}", bad), std::nullopt);
  }
}

} // namespace
} // namespace torvik::parked_store_write_test
