/*
 * Checks the paths that Paths derives from a home folder and an optional config home; they are
 * compared as values, and the tests create nothing on disk. Torvik's own folders stay under the
 * home folder, while those of other applications follow the config home. Paths written in the
 * macOS manner are mapped to their Linux places, relative through linuxRelative or absolute
 * through resolveHomeRelative.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

namespace torvik::paths_test {
namespace {

TEST(Paths, DataFolderAndItsFilesLiveUnderTheHomeFolder) {
  // No config home is given, so it falls back to `.config` under the home folder.
  const Paths paths("/home/ann");
  EXPECT_EQ(paths.dataDir(), "/home/ann/.local/share/torvik");
  EXPECT_EQ(paths.statusFile(), "/home/ann/.local/share/torvik/status.json");
  EXPECT_EQ(paths.asksDir(), "/home/ann/.local/share/torvik/asks");
  EXPECT_EQ(paths.widgetsContainer(), "/home/ann/.local/share/torvik/widgets");
  EXPECT_EQ(paths.preferencesDir(), "/home/ann/.config/torvik");
  EXPECT_EQ(paths.appSupport("Claude"), "/home/ann/.config/Claude");
  EXPECT_EQ(paths.caches("Cursor"), "/home/ann/.cache/Cursor");
}

TEST(Paths, MapsApplicationSupportAndCachesAndKeepsOtherPaths) {
  struct Case {
    const char* given;
    const char* expected;
  };
  // Prefixes count by whole path components: `Application Supportive` shares the letters but is
  // kept. In a mapped path a leading `~/` is dropped, so `~/Library/Application
  // Support/Code/User/mcp.json` becomes `.config/Code/User/mcp.json`, still relative.
  const Case cases[] = {
      {"Library/Application Support/Claude/claude_desktop_config.json",
       ".config/Claude/claude_desktop_config.json"},
      {"~/Library/Application Support/Code/User/mcp.json", ".config/Code/User/mcp.json"},
      {"Library/Application Support", ".config"},
      {"Library/Caches/foo/bar", ".cache/foo/bar"},
      {"Library/Preferences/x.plist", "Library/Preferences/x.plist"},
      {".cursor/mcp.json", ".cursor/mcp.json"},
      {"Library/Application Supportive/x", "Library/Application Supportive/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(Paths::linuxRelative(c.given), c.expected);
  }
  // linuxRelative is static and knows no home folder; this instance method adds it.
  EXPECT_EQ(Paths("/h").resolveHomeRelative("Library/Application Support/Zed/settings.json"),
            "/h/.config/Zed/settings.json");
}

// The desktop reads autostart entries, and Electron applications keep their folders, in the config
// home; torvik's own folders stay under the home folder, where torvik-mcp finds them with no more
// than HOME in its environment.
TEST(Paths, TheAutostartFolderAndOtherApplicationsFoldersFollowTheConfigHome) {
  struct Case {
    const char* name;
    const char* xdgConfigHome;
    const char* configHome;
  };
  // Only an absolute path is taken as the config home, so `cfg` and `~/cfg` give the default.
  // Slashes at the end are removed, both of them in `/srv/ann/cfg//`, before other names are
  // joined on.
  const Case cases[] = {
      {"unset", "", "/home/ann/.config"},
      {"an absolute path", "/srv/ann/cfg", "/srv/ann/cfg"},
      {"a trailing slash", "/srv/ann/cfg//", "/srv/ann/cfg"},
      {"the default, named", "/home/ann/.config", "/home/ann/.config"},
      {"a relative path counts as unset", "cfg", "/home/ann/.config"},
      {"a tilde is not expanded: unset", "~/cfg", "/home/ann/.config"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Paths paths("/home/ann", c.xdgConfigHome);
    const std::filesystem::path configHome(c.configHome);
    EXPECT_EQ(paths.configHome(), configHome);
    EXPECT_EQ(paths.autostartDir(), configHome / "autostart");
    EXPECT_EQ(paths.appSupport("Code"), configHome / "Code");
    // Two spellings lead to the config home: the mapped `Library/Application Support` and a
    // literal `.config`. With `/srv/ann/cfg`, `.config/goose/config.yaml` gives
    // `/srv/ann/cfg/goose/config.yaml`: the leading `.config` is replaced, not kept.
    EXPECT_EQ(paths.resolveHomeRelative("Library/Application Support/Code/User/mcp.json"),
              configHome / "Code/User/mcp.json");
    EXPECT_EQ(paths.resolveHomeRelative("~/Library/Application Support/Claude"), configHome / "Claude");
    EXPECT_EQ(paths.resolveHomeRelative("Library/Application Support"), configHome);
    EXPECT_EQ(paths.resolveHomeRelative(".config/goose/config.yaml"), configHome / "goose/config.yaml");
    EXPECT_EQ(paths.resolveHomeRelative("~/.config/opencode/opencode.json"),
              configHome / "opencode/opencode.json");

    // The results from here on must be the same in every row, even where the config home lies
    // outside the home folder. `.configs/x` shows that `.config` is matched as a whole component.
    EXPECT_EQ(paths.dataDir(), "/home/ann/.local/share/torvik");
    EXPECT_EQ(paths.preferencesDir(), "/home/ann/.config/torvik");
    EXPECT_EQ(paths.caches("Cursor"), "/home/ann/.cache/Cursor");
    EXPECT_EQ(paths.resolveHomeRelative(".configs/x"), "/home/ann/.configs/x");
    EXPECT_EQ(paths.resolveHomeRelative("Library/Caches/x"), "/home/ann/.cache/x");
  }
}

TEST(Paths, ExpandsOnlyALoneTildeOrATildeSlashPrefix) {
  const Paths paths("/home/ann");
  EXPECT_EQ(paths.expandTilde("~"), "/home/ann");
  EXPECT_EQ(paths.expandTilde("~/x/y"), "/home/ann/x/y");
  // In a shell `~bob` means another user's home, so it must not turn into a path under this one. A
  // tilde further inside a path is an ordinary character.
  EXPECT_EQ(paths.expandTilde("~bob/x"), "~bob/x");
  EXPECT_EQ(paths.expandTilde("/abs/~/x"), "/abs/~/x");
  EXPECT_EQ(paths.expandTilde(""), "");
}

TEST(Paths, HelperShipsNextToTheApplication) {
  // Static: the application's folder is enough, and no home folder is involved.
  EXPECT_EQ(Paths::helperExecutable("/opt/torvik/bin"), "/opt/torvik/bin/torvik-mcp");
}

} // namespace
} // namespace torvik::paths_test
