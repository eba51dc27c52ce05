/*
 * Checks the reading of which MCP servers are turned off in which Claude Code projects. The file
 * lists servers under each project; `byPath` turns this round into project paths under each
 * server, and the paths are then shortened to display names and worded as a note. `byPathOfFile`
 * does the same for a file on disk through a cache that the caller owns.
 */
#include "discovery/ClaudeProjectOff.h"

#include "support/TempHome.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::claude_project_off_test {
namespace {

namespace fs = std::filesystem;
using ClaudeProjectOff::OffMap;

// `/a/app` comes first although the file lists it second, and the doubled `x` counts once. Empty
// server names and empty project paths are left out. A list with a number in it is dropped whole,
// so `w` is missing too, and text in place of a list is ignored.
TEST(ClaudeProjectOff, MapsEachServerToItsProjectsSortedAndDistinct) {
  const OffMap map = ClaudeProjectOff::byPath(R"({"projects": {
    "/b/app": {"disabledMcpServers": ["x", "", "y"]},
    "/a/app": {"disabledMcpServers": ["x", "x"]},
    "": {"disabledMcpServers": ["z"]},
    "/c": {"disabledMcpServers": ["w", 1]},
    "/d": {"disabledMcpServers": "x"}
  }})");
  EXPECT_EQ(map, (OffMap{{"x", {"/a/app", "/b/app"}}, {"y", {"/b/app"}}}));
}

// A comment makes the whole text unreadable here, unlike in the approval reader, so the result is
// empty although `x` is listed after it.
TEST(ClaudeProjectOff, IsStrictJSONOnly) {
  EXPECT_TRUE(ClaudeProjectOff::byPath("// note\n{\"projects\": {\"/a\": {\"disabledMcpServers\": [\"x\"]}}}")
                  .empty());
  EXPECT_TRUE(ClaudeProjectOff::byPath("[]").empty());
}

// The parent is added only where last parts clash, so `web` stays short, and a trailing slash is
// ignored. A bare `app` has no parent to add and stays as it is.
TEST(ClaudeProjectOff, DisplayNamesTellAmbiguousFoldersApartByTheirParent) {
  EXPECT_EQ(ClaudeProjectOff::displayNames({"/b/app", "/a/app", "/c/web/"}),
            (std::vector<std::string>{"a/app", "b/app", "web"}));
  EXPECT_EQ(ClaudeProjectOff::displayNames({"app", "/x/app"}), (std::vector<std::string>{"app", "x/app"}));
}

TEST(ClaudeProjectOff, ProjectsLeaveTheAccountConnectorsOut) {
  const OffMap map = {{"claude.ai Gmail", {"/a"}}, {"x", {"/b/app", "/a/app"}}};
  EXPECT_EQ(ClaudeProjectOff::projects(map),
            (std::map<std::string, std::vector<std::string>>{{"x", {"a/app", "b/app"}}}));
}

TEST(ClaudeProjectOff, NoteWording) {
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> note;
  };
  // Up to three names are written out; with five only the count is left.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"web"}, "Off in one project: web"},
      {{"a/app", "b/app"}, "Off in 2 projects: a/app, b/app"},
      {{"a", "b", "c"}, "Off in 3 projects: a, b, c"},
      {{"a", "b", "c", "d", "e"}, "Off in 5 projects"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClaudeProjectOff::note(c.names), c.note);
  }
}

TEST(ClaudeProjectOff, FileIsReadAgainOnlyWhenItChanges) {
  test::TempHome home;
  ParsedFileCache cache;
  const std::string path =
      home.write(".claude.json", R"({"projects": {"/a": {"disabledMcpServers": ["x"]}}})").string();
  EXPECT_EQ(ClaudeProjectOff::byPathOfFile(path, cache), (OffMap{{"x", {"/a"}}}));

  // Same size and time: the cached map stays, although the bytes differ.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  // `x` and `y` are equally long, so once the old time is put back, neither the size nor the time
  // tells the two versions apart.
  home.write(".claude.json", R"({"projects": {"/a": {"disabledMcpServers": ["y"]}}})");
  // `utimensat` takes the access time first and the modification time second, both to the
  // nanosecond.
  const timespec times[2] = {before.st_mtim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(ClaudeProjectOff::byPathOfFile(path, cache), (OffMap{{"x", {"/a"}}}));

  // The longer name changes the size, so the edit is noticed even if the file's time happened to
  // be the same.
  home.write(".claude.json", R"({"projects": {"/a": {"disabledMcpServers": ["longer"]}}})");
  EXPECT_EQ(ClaudeProjectOff::byPathOfFile(path, cache), (OffMap{{"longer", {"/a"}}}));
  EXPECT_TRUE(ClaudeProjectOff::byPathOfFile((home.path() / "missing.json").string(), cache).empty());
}

// Editing the target leaves the link itself unchanged, so the cache has to compare the size and
// time of the file the link leads to.
TEST(ClaudeProjectOff, LinkedFileNoticesEditsOfItsTarget) {
  test::TempHome home;
  ParsedFileCache cache;
  home.write("dotfiles/claude.json", R"({"projects": {"/a": {"disabledMcpServers": ["x"]}}})");
  const std::string link = (home.path() / ".claude.json").string();
  fs::create_symlink(home.path() / "dotfiles/claude.json", link);
  EXPECT_EQ(ClaudeProjectOff::byPathOfFile(link, cache), (OffMap{{"x", {"/a"}}}));
  home.write("dotfiles/claude.json", R"({"projects": {"/a": {"disabledMcpServers": ["x", "y"]}}})");
  EXPECT_EQ(ClaudeProjectOff::byPathOfFile(link, cache), (OffMap{{"x", {"/a"}}, {"y", {"/a"}}}));
}

} // namespace
} // namespace torvik::claude_project_off_test
