/*
 * Writes small home folders to disk, runs the scanner over them and checks which files come back,
 * in what order and with which path, label and entries. Most tests go through fullScan, which
 * walks the default roots; the rest call scan directly, where a depth argument means the strings
 * are folders to walk and its absence means they are files to read. Results are compared by exact
 * path string, so a file reported under another spelling counts as not found. Tests that scan make
 * their own cache and home, so no parsed file carries over between them.
 */
#include "discovery/ConfigScanner.h"

#include "support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::config_scanner_test {
namespace {

namespace fs = std::filesystem;

// The server sits under mcpServers, a key that is read in any JSON file whatever its name, so when
// a file holding this text is not found, the cause is its path, size or type and not its content.
constexpr std::string_view kServer = R"({"mcpServers": {"s": {"command": "run"}}})";

// Keeps order and duplicates, so comparing the whole list also checks sorting and merging.
std::vector<std::string> pathsOf(const std::vector<ScannedConfig>& found) {
  std::vector<std::string> paths;
  for (const auto& config : found) {
    paths.push_back(config.path);
  }
  return paths;
}

bool foundAt(const std::vector<ScannedConfig>& found, const fs::path& path) {
  const auto paths = pathsOf(found);
  return std::find(paths.begin(), paths.end(), path.string()) != paths.end();
}

// The 2 is the number of folders the walk may go below a root: .config/a/b/mcp.json is still
// found, .config/a/b/c/mcp.json is not.
std::vector<ScannedConfig> fullScan(const test::TempHome& home, ParsedFileCache& cache) {
  return ConfigScanner::scan(ConfigScanner::defaultRoots(home.paths()), 2, cache);
}

TEST(ConfigScanner, WalkKeepsItsBoundsAndSkipsFoldersByName) {
  ParsedFileCache cache;
  struct Case {
    const char* path;
    bool found;
  };
  // Several rows work as pairs. com.apple.stuff is skipped directly inside a root but read one
  // folder further down, while .hidden is the reverse of that. node_modules is skipped at both
  // depths, and the backup, snapshot and archive rows show that case and whatever follows the word
  // do not matter.
  const Case cases[] = {
      {"code/app/.mcp.json", false}, // the home folder itself is not a root
      {".config/proj/.mcp.json", true},
      {".config/a/b/mcp.json", true}, // two folders down
      {".config/a/b/c/mcp.json", false},
      {".config/node_modules/mcp.json", false},
      {".config/a/node_modules/mcp.json", false},
      {".config/Backup-2024-01-01/mcp.json", false},
      {".config/a/backup.old/mcp.json", false},
      {".config/a/Snapshots-x/mcp.json", false},
      {".config/_archive1/mcp.json", false},
      {".config/Dock/mcp.json", false}, // protected directly inside a root
      {".config/a/dock/mcp.json", true},
      {".config/com.apple.stuff/mcp.json", false},
      {".config/a/com.apple.stuff/mcp.json", true},
      {".config/.hidden/mcp.json", true}, // hidden folders only directly below a root
      {".config/a/.hidden/mcp.json", false},
      {".cache/x/mcp.json", false},
      {".npm/mcp.json", false},
      {".Trash/mcp.json", false},
      {".cursor/extra/mcp.json", true},
      {".minimax/mcp/mcp.json", false},
      {"Library/Application Support/x/mcp.json", false}, // lives in ~/.config on Linux
      {".config/a/mcp.txt", false},
  };
  test::TempHome home;
  // All rows share one home and one scan, so a new row must not reuse a path or turn a folder of
  // another row into a file.
  for (const Case& c : cases) {
    home.write(c.path, kServer);
  }
  const auto found = fullScan(home, cache);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(foundAt(found, home.path() / c.path), c.found);
  }
}

TEST(ConfigScanner, ResultCarriesCanonicalPathFolderLabelAndEntries) {
  ParsedFileCache cache;
  test::TempHome home;
  home.write(".config/.proj/.mcp.json", kServer);
  const auto found = fullScan(home, cache);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, (home.path() / ".config/.proj/.mcp.json").string());
  // The label is the folder's name without its leading dot: .proj gives proj.
  EXPECT_EQ(found[0].label, "proj");
  // Stops the test here if the list is empty, because the next line indexes it.
  ASSERT_EQ(found[0].entries.size(), 1u);
  EXPECT_EQ(found[0].entries[0].name, "s");
}

TEST(ConfigScanner, FileNamesDecideWhichFilesAreParsedAndWithWhichKeys) {
  ParsedFileCache cache;
  struct Case {
    const char* path;
    const char* content;
    bool found;
  };
  // A file needs a fitting key and a usable server. generic.json and u/mcp.json both hold a server
  // under "servers", but only the second has a name that allows that key. no-endpoint.json has
  // neither command nor url, and the lone byte e9 in latin1.json is not valid UTF-8. MCP.JSONC
  // shows that names match in any case and that comments and trailing commas are accepted.
  const Case cases[] = {
      {".config/t/settings.json", R"({"other": {"s": {"command": "run"}}})", false},
      {".config/t/with-key.json", R"({"mcpServers": {"s": {"command": "run"}}})", true},
      // Only files named like MCP configs are read with the generic keys.
      {".config/t/generic.json", R"({"mcpServers": {}, "servers": {"s": {"url": "http://x"}}})", false},
      {".config/u/mcp.json", R"({"servers": {"s": {"url": "http://x"}}})", true},
      {".config/u/MCP.JSONC", "// comment\n{\"servers\": {\"s\": {\"url\": \"http://x\",},},}", true},
      {".config/v/config.toml", "[mcp_servers.s]\ncommand = \"run\"\n", true},
      {".config/v/ext.yml", "extensions:\n  s:\n    type: stdio\n    cmd: run\n", true},
      {".config/v/servers.yaml", "mcp_servers:\n  s:\n    command: run\n", true},
      {".config/v/no-endpoint.json", R"({"mcpServers": {"s": {"args": []}}})", false},
      {".config/v/latin1.json", "{\"mcpServers\": {\"s\": {\"command\": \"r\xe9\"}}}", false},
  };
  test::TempHome home;
  for (const Case& c : cases) {
    home.write(c.path, c.content);
  }
  const auto found = fullScan(home, cache);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(foundAt(found, home.path() / c.path), c.found);
  }
}

TEST(ConfigScanner, ByteCapIsInclusive) {
  ParsedFileCache cache;
  test::TempHome home;
  const std::string body(kServer);
  // Trailing spaces keep the JSON valid while giving the file an exact length. The size must not
  // be below the body's own length, as the unsigned subtraction would wrap to a huge count.
  const auto padded = [&](std::size_t size) { return body + std::string(size - body.size(), ' '); };
  home.write(".config/a/mcp.json", padded(ConfigScanner::kMaxFileBytes));
  // One byte more than the file above and otherwise equal, so only the cap can explain a different
  // result.
  home.write(".config/b/mcp.json", padded(ConfigScanner::kMaxFileBytes + 1));
  const auto found = fullScan(home, cache);
  EXPECT_TRUE(foundAt(found, home.path() / ".config/a/mcp.json"));
  EXPECT_FALSE(foundAt(found, home.path() / ".config/b/mcp.json"));
}

TEST(ConfigScanner, LinksAreNeverFollowedButAFileReachedDirectlyIsCanonical) {
  ParsedFileCache cache;
  test::TempHome home;
  // This folder is neither hidden nor .config, so the walk could reach the file only through one
  // of the links below.
  home.write("elsewhere/mcp.json", kServer);
  fs::create_directories(home.path() / ".config/real");
  fs::create_directory_symlink(home.path() / "elsewhere", home.path() / ".config/linked");
  fs::create_symlink(home.path() / "elsewhere/mcp.json", home.path() / ".config/real/mcp.json");
  fs::create_directory_symlink(home.path() / "elsewhere", home.path() / ".dotlink");
  EXPECT_TRUE(fullScan(home, cache).empty());

  // Both strings lead to the same file, one through a linked folder and one through a linked file,
  // so they merge into a single result.
  const auto direct =
      ConfigScanner::scan(std::vector<std::string>{(home.path() / ".config/linked/mcp.json").string(),
                                                   (home.path() / ".config/real/mcp.json").string()},
                          cache);
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_EQ(direct[0].path, (home.path() / "elsewhere/mcp.json").string());
  // The path is resolved to elsewhere, but the label keeps the folder as it was given, here that
  // of the first string.
  EXPECT_EQ(direct[0].label, "linked");
}

TEST(ConfigScanner, RootThatIsALinkIsNotWalked) {
  ParsedFileCache cache;
  test::TempHome home;
  // One folder below the root is well within the depth, so an empty result can only come from the
  // root being a link.
  home.write("elsewhere/x/mcp.json", kServer);
  fs::create_directory_symlink(home.path() / "elsewhere", home.path() / ".config");
  EXPECT_TRUE(fullScan(home, cache).empty());
}

TEST(ConfigScanner, FifosAndDevicesNeverBlockTheScan) {
  ParsedFileCache cache;
  test::TempHome home;
  fs::create_directories(home.path() / ".config/x");
  // Opening a pipe for reading normally waits for a writer, and none ever comes here.
  ASSERT_EQ(::mkfifo((home.path() / ".config/x/mcp.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((home.path() / ".config/pipe.json").c_str(), 0600), 0);
  home.write(".config/y/mcp.json", kServer);
  // Uses home and cache by reference from another thread. The future is declared after both, so it
  // is destroyed first, and its destructor waits for the thread before they go away.
  auto scan = std::async(std::launch::async, [&] {
    auto walked = fullScan(home, cache);
    auto listed = ConfigScanner::scan(std::vector<std::string>{(home.path() / ".config/pipe.json").string(),
                                                               std::string("/dev/zero.json"), "/dev/null"},
                                      cache);
    return std::make_pair(walked, listed);
  });
  ASSERT_EQ(scan.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the scan blocked";
  const auto [walked, listed] = scan.get();
  // The regular file beside the pipes is still found, so the walk passes over them and goes on.
  EXPECT_EQ(pathsOf(walked), std::vector<std::string>{(home.path() / ".config/y/mcp.json").string()});
  EXPECT_TRUE(listed.empty());
}

TEST(ConfigScanner, SameFileThroughTwoRootsIsOneResultAndResultsAreSorted) {
  ParsedFileCache cache;
  test::TempHome home;
  home.write(".config/b/mcp.json", kServer);
  home.write(".config/a/mcp.json", kServer);
  const std::string root = (home.path() / ".config").string();
  // a/mcp.json is reachable through all three roots and b/mcp.json through two, yet each appears
  // once. The trailing slash does not make a separate root.
  const auto found = ConfigScanner::scan({root, root + "/", (home.path() / ".config/a").string()}, 2, cache);
  EXPECT_EQ(pathsOf(found), (std::vector<std::string>{(home.path() / ".config/a/mcp.json").string(),
                                                      (home.path() / ".config/b/mcp.json").string()}));
}

TEST(ConfigScanner, EmptyInputsAndMissingFilesGiveNothing) {
  ParsedFileCache cache;
  test::TempHome home;
  EXPECT_TRUE(ConfigScanner::scan(std::vector<std::string>{}, 2, cache).empty());
  EXPECT_TRUE(ConfigScanner::scan(std::vector<std::string>{}, cache).empty());
  EXPECT_TRUE(
      ConfigScanner::scan(std::vector<std::string>{(home.path() / "none/mcp.json").string()}, cache).empty());
  EXPECT_TRUE(ConfigScanner::scan({(home.path() / "missing-root").string()}, 2, cache).empty());
}

TEST(ConfigScanner, QuickScanReadsOnlyTheGivenFilesWithTheSameRules) {
  ParsedFileCache cache;
  test::TempHome home;
  // Lies deeper than the walk goes and outside the default roots; a listed file is read all the
  // same.
  const auto deep = home.write("code/a/b/c/d/mcp.json", kServer);
  // Skipping folders by name belongs to the walk only, so this file is read when listed, whereas
  // the .minimax/mcp file below stays out either way.
  const auto skipped = home.write(".config/node_modules/mcp.json", kServer);
  const auto excluded = home.write(".minimax/mcp/mcp.json", kServer);
  const auto found = ConfigScanner::scan(
      std::vector<std::string>{deep.string(), skipped.string(), excluded.string()}, cache);
  // Sorted by path and not in the order given: the dot of .config comes before the c of code.
  EXPECT_EQ(pathsOf(found), (std::vector<std::string>{skipped.string(), deep.string()}));
}

TEST(ConfigScanner, DefaultRootsAreConfigThenTheHiddenEntriesOfTheHome) {
  test::TempHome home;
  // .NPM is left out in spite of its capitals, and visible because it has no leading dot.
  for (const char* folder : {".config", ".cursor", ".cache", ".NPM", ".Trash", "visible"}) {
    fs::create_directories(home.path() / folder);
  }
  // A plain hidden file counts as an entry too and is returned among the roots.
  home.write(".bashrc", "");
  fs::create_directory_symlink(home.path() / "visible", home.path() / ".linked");
  auto roots = ConfigScanner::defaultRoots(home.paths());
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots.front(), (home.path() / ".config").string());
  // Only the first place is fixed, for .config; the others are sorted so that the test does not
  // depend on their order.
  std::sort(roots.begin(), roots.end());
  const std::vector<std::string> expected = {(home.path() / ".bashrc").string(),
                                             (home.path() / ".config").string(),
                                             (home.path() / ".cursor").string()};
  EXPECT_EQ(roots, expected);
}

TEST(ConfigScanner, ShapesForMcpNamedFilesUseTheGenericJSONReader) {
  EXPECT_EQ(ConfigScanner::scanShapes(".mcp.json").front(), ConfigShape::json);
  EXPECT_EQ(ConfigScanner::scanShapes("OpenCode.JSONC").front(), ConfigShape::json);
  // Any other name gets the restricted JSON shape first, then the TOML and YAML shapes, so its
  // extension does not narrow the list.
  const auto other = ConfigScanner::scanShapes("settings.json");
  EXPECT_EQ(other, (std::vector<ConfigShape>{ConfigShape::jsonMCPServersOnly, ConfigShape::mcpServersTOML,
                                             ConfigShape::gooseYAML, ConfigShape::mcpServersYAML}));
}

} // namespace
} // namespace torvik::config_scanner_test
