/*
 * Exercises config discovery against real files: the tests fill a temporary home with agent config
 * files, run a pass and compare the records it returns. Two forms of the pass are covered, a full
 * one that walks folders itself and a quick one that is handed the scanned files of an earlier
 * full pass. Both take a parsed file cache, and tests that run several passes share one cache, so
 * that edits made between passes must be noticed through it. Helpers turn records into short text
 * with the home path shown as "~", which lets expectations be fixed strings although the home
 * moves from run to run. Later tests pass explicit inputs instead, to control the registry, scan
 * roots, parked store or folder test, and the last ones check the label, path and sorting helpers
 * alone.
 */
#include "discovery/ConfigDiscovery.h"

#include "discovery/ConfigVariables.h"
#include "discovery/ParkedStore.h"
#include "support/TempHome.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace torvik::config_discovery_test {
namespace {

namespace fs = std::filesystem;

// Replaces each occurrence from left to right. The search resumes after the inserted text, so a
// replacement that itself contains the token is not expanded again. The token must not be empty,
// because an empty one is found at every position and the loop would not end.
std::string replaced(std::string text, std::string_view token, const std::string& with) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + with.size())) {
    text.replace(at, token.size(), with);
  }
  return text;
}

// Copies the fixture home into the temporary home, with "@HOME@" standing for its path.
void installFixtureHome(const test::TempHome& home) {
  const fs::path source = test::fixturePath("discovery/home");
  for (const auto& item : fs::recursive_directory_iterator(source)) {
    // Folders are skipped because each file's relative path already carries them. A fixture folder
    // without files therefore leaves no trace in the temporary home.
    if (!item.is_regular_file()) {
      continue;
    }
    // The same relative path names the file on both sides: below "discovery/home/" when its text
    // is loaded, and below the temporary home when the filled-in text is written.
    const std::string relative = fs::relative(item.path(), source).string();
    home.write(relative,
               replaced(test::fixture("discovery/home/" + relative), "@HOME@", home.path().string()));
  }
}

// An empty list gives "[]", so a record without arguments still shows the field in the expected
// lines.
std::string join(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) {
    text += (text.empty() ? "" : " ") + item;
  }
  return "[" + text + "]";
}

std::string join(const TextMap& map) {
  std::string text;
  for (const auto& [key, value] : map) {
    text += (text.empty() ? "" : " ") + key + "=" + value;
  }
  return "{" + text + "}";
}

// Every field of a config on one line, so a failure shows exactly what differs.
std::string describe(const ServerConfig& c, const std::string& home) {
  std::ostringstream line;
  // The leading fields are printed for every record, with "-" for an absent optional, so that a
  // column keeps its place. A remote server, for example, reads "- []" where a local one shows its
  // command and arguments.
  line << c.id << " | " << c.name << " | " << c.source.label << " | " << c.source.path << " | "
       << c.projectPath.value_or("-") << " | " << rawValue(c.transport) << " | " << c.command.value_or("-")
       << " " << join(c.args) << " | env" << join(c.env) << " | " << c.url.value_or("-") << " | headers"
       << join(c.headers) << " |";
  // The flags from here on are added only when set, in this fixed order, so a plain enabled record
  // ends in "|" and one that is both turned off and given as a list ends in "| off list".
  if (c.builtin) {
    line << " builtin";
  }
  if (c.turnedOff) {
    line << " off";
  }
  if (c.commandWasList) {
    line << " list";
  }
  if (c.headersHelper) {
    line << " helper=" << *c.headersHelper;
  }
  // A filter file without a known helper prints "?" rather than reading an empty optional, so the
  // odd combination shows up as a difference in the text.
  if (c.filterFile) {
    line << " filter=" << *c.filterFile << " via " << c.filterHelper.value_or("?");
  }
  // Works on the finished line rather than field by field, so home paths inside ids, arguments and
  // helper names are shortened as well.
  return replaced(line.str(), home, "~");
}

// Keeps the order of the records, so comparing these lines also checks how discovery sorts its
// result.
std::vector<std::string> describeAll(const std::vector<ServerConfig>& configs, const fs::path& home) {
  std::vector<std::string> lines;
  for (const auto& config : configs) {
    lines.push_back(describe(config, home.string()));
  }
  return lines;
}

// The lines only one side has, in order: "- " for an expected line not found, "+ " for a found
// line not expected (a diff over their longest common run of lines). Empty when they agree.
std::string differingLines(const std::vector<std::string>& expected, const std::vector<std::string>& found) {
  // Example: expected {a, b} against found {a, c} consumes the shared "a" silently and gives "- b"
  // and then "+ c".
  const std::size_t n = expected.size();
  const std::size_t m = found.size();
  // common[i][j]: how many lines expected[i..] and found[j..] have in common, in order.
  std::vector<std::vector<std::size_t>> common(n + 1, std::vector<std::size_t>(m + 1, 0));
  // Filled from the ends backwards, because each cell needs the ones below it and to its right.
  // The extra row and column stay zero and stand for a side that has run out. The decrement sits
  // in the condition since the indexes are unsigned and could not go below zero to end the loop.
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] =
          expected[i] == found[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::string diff;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n || j < m) {
    // Equal lines are consumed from both sides without output. Otherwise the walk steps to the
    // side whose remainder keeps more lines in common, and a tie prints the expected line first.
    // The test for an exhausted found list has to come before the table lookup, which would
    // otherwise read past the end of a row.
    if (i < n && j < m && expected[i] == found[j]) {
      ++i;
      ++j;
    } else if (j == m || (i < n && common[i + 1][j] >= common[i][j + 1])) {
      // The index advances in the same expression that reads the line, so each round of the loop
      // consumes at least one line and the walk ends.
      diff += "- " + expected[i++] + "\n";
    } else {
      diff += "+ " + found[j++] + "\n";
    }
  }
  return diff;
}

// Things a fixture folder cannot hold: a FIFO, links, and folders past the scan's bounds.
void addAwkwardEntries(const test::TempHome& home) {
  fs::create_directories(home.path() / ".config/fifo");
  // Opening a FIFO for reading waits until a writer appears, so a pass that opened this one like a
  // regular file would hang. ASSERT_EQ returns only from this helper, which is why the helper must
  // return void. The calling test carries on and would then fail on its own comparison or not at
  // all.
  ASSERT_EQ(::mkfifo((home.path() / ".config/fifo/mcp.json").c_str(), 0600), 0);
  // The link's target lies outside ~/.config, so "through-link" could only be found by following
  // the link. Its absence from kExpected is what checks that linked folders are not walked.
  home.write("elsewhere/mcp.json", R"({"mcpServers": {"through-link": {"command": "never"}}})");
  fs::create_directory_symlink(home.path() / "elsewhere", home.path() / ".config/linked");
  // One server name is shared by all these files, and kExpected does not contain it, so reading
  // even one of them adds a "+" line. The paths cover a deep folder, node_modules, a hidden folder
  // inside ~/.config, a backup folder and a project folder outside ~/.config. The file names
  // themselves are ones that discovery does read elsewhere.
  const std::string hidden = R"({"mcpServers": {"hidden-away": {"command": "never"}}})";
  for (const char* path : {".config/deep/a/b/c/mcp.json", ".config/node_modules/x/mcp.json",
                           ".config/a/.hidden/mcp.json", ".config/Backup-1/mcp.json", "code/app/.mcp.json"}) {
    home.write(path, hidden);
  }
}

// One entry per record, in the order of the pass: by name ignoring case, then by label, then as
// discovered. That is why "Alpha" of Antigravity stands before "alpha" of Code, and a new fixture
// server has to be inserted at its sorted place. Entries span several string literals that the
// language joins, so the comma alone ends an entry, and leaving one out merges two records.
// Variables such as ${ALPHA_TOKEN} appear unexpanded because discovery only reads them. "Blocked"
// is off in both Code records but stays on for Kimi Code, which the Code settings do not govern.
const std::vector<std::string> kExpected = {
    "reg:Antigravity:global:Alpha | Alpha | Antigravity | ~/.gemini/config/mcp_config.json | - | stdio | "
    "anti-alpha [] | env{} | - | headers{} |",
    "reg:Code:global:alpha | alpha | Code | ~/.claude.json | - | stdio | npx [-y alpha-server] | "
    "env{TOKEN=${ALPHA_TOKEN}} | - | headers{} |",
    "reg:Code:proj:~/code/app:app-db | app-db | Code | ~/.claude.json | ~/code/app | stdio | postgres-mcp "
    "[${workspaceFolder}/db] | env{} | - | headers{} |",
    "reg:Code:global:Blocked | Blocked | Code | ~/.claude.json | - | stdio | blocked-server [] | env{} | - | "
    "headers{} | off",
    "scan:~/.config/shared/.mcp.json:global:Blocked | Blocked | Code | ~/.config/shared/.mcp.json | - | "
    "stdio | shared-blocked [] | env{} | - | headers{} | off",
    "reg:Kimi Code:global:Blocked | Blocked | Kimi Code | ~/.kimi-code/mcp.json | - | stdio | kimi-blocked "
    "[] | env{} | - | headers{} |",
    "reg:VS Code:global:both | both | VS Code | ~/.config/Code/User/mcp.json | - | stdio | from-servers "
    "[] | env{} | - | headers{} |",
    "reg:Cline:global:cline-srv | cline-srv | Cline | "
    "~/.config/Code/User/globalStorage/tavrenholtz.claude-dev/settings/cline_mcp_settings.json | - | stdio | "
    "cline-server [] | env{} | - | headers{} | off",
    "reg:Codex:global:codex-env | codex-env | Codex | ~/.codex/config.toml | - | stdio | uvx [codex-tool] | "
    "env{KEY=v} | - | headers{} |",
    "reg:Codex:global:codex-wrapped | codex-wrapped | Codex | ~/.codex/config.toml | - | stdio | "
    "~/.local/bin/torvik-mcp [filter --hide-file ~/.local/share/torvik/filter/x.json -- npx real] | env{} | "
    "- | headers{} |",
    "reg:Continue:global:cont | cont | Continue | ~/.continue/config.json | - | stdio | cont-server [] | "
    "env{} | - | headers{} |",
    "reg:Cursor:global:cursor-env | cursor-env | Cursor | ~/.cursor/mcp.json | - | stdio | uvx [cursor-tool] "
    "| env{DEBUG=1 PORT=8080} | - | headers{} | list",
    "reg:Cursor:global:cursor-parked-in-file | cursor-parked-in-file | Cursor | ~/.cursor/mcp.json | - | "
    "stdio | node [p.js] | env{} | - | headers{} | off",
    "reg:Cursor:global:cursor-wrapped-elsewhere | cursor-wrapped-elsewhere | Cursor | ~/.cursor/mcp.json | - "
    "| stdio | ~/.local/bin/torvik-mcp [filter --hide-file ~/hide.json -- node s.js] | env{} | - | headers{} "
    "|",
    "reg:Claude Desktop:global:desk-filtered | desk-filtered | Claude Desktop | "
    "~/.config/Claude/claude_desktop_config.json | - | stdio | uvx [mcp-server-fetch] | env{} | - | "
    "headers{} | filter=~/.local/share/torvik/filter/claude-desktop-desk-filtered.json via "
    "~/.local/bin/torvik-mcp",
    "reg:Claude Desktop:global:desk-parked | desk-parked | Claude Desktop | "
    "~/.config/Claude/claude_desktop_config.json | - | stdio | npx [-y parked] | env{} | - | headers{} | off",
    "reg:Claude Desktop:global:desk-sse | desk-sse | Claude Desktop | "
    "~/.config/Claude/claude_desktop_config.json | - | sse | - [] | env{} | http://localhost:8931/sse | "
    "headers{Authorization=Bearer ${DESK_TOKEN}} |",
    "reg:Cursor:global:dup | dup | Cursor | ~/.cursor/mcp.json | - | stdio | live-dup [] | env{} | - | "
    "headers{} |",
    "reg:Grok Bot:global:gmail | gmail | Grok Bot | ~/.grokbot/settings.json | - | stdio | - [] | env{} | - "
    "| headers{} | builtin",
    "reg:Goose:global:goose-dev | goose-dev | Goose | ~/.config/goose/config.yaml | - | stdio | npx [-y "
    "goose-dev] | env{LEVEL=debug} | - | headers{} |",
    "reg:Goose:global:goose-remote | goose-remote | Goose | ~/.config/goose/config.yaml | - | http | - [] | "
    "env{} | https://goose.example.com/mcp | headers{} | off",
    "reg:Grok:global:grokker | grokker | Grok | ~/.grok/config.toml | - | stdio | grok-mcp [--stdio] | env{} "
    "| - | headers{} | off",
    "reg:Hermes:global:hermes-fs | hermes-fs | Hermes | ~/.hermes/config.yaml | - | stdio | npx [-y fs] | "
    "env{} | - | headers{} | off",
    "reg:Hermes:global:hermes-time | hermes-time | Hermes | ~/.hermes/config.yaml | - | stdio | uvx "
    "[mcp-server-time] | env{} | - | headers{} |",
    "reg:Kimi Code:global:kimi | kimi | Kimi Code | ~/.kimi-code/mcp.json | - | stdio | kimi-mcp [] | env{} "
    "| - | headers{} |",
    "reg:MiniMax:global:mini | mini | MiniMax | ~/.minimax/mcp.json | - | http | - [] | env{} | "
    "https://${MINI_HOST}/mcp | headers{} |",
    "reg:OpenCode:global:oc-local | oc-local | OpenCode | ~/.config/opencode/opencode.json | - | stdio | npx "
    "[-y oc] | env{} | - | headers{} | off list",
    "reg:OpenCode:global:oc-remote | oc-remote | OpenCode | ~/.config/opencode/opencode.json | - | http | - "
    "[] | env{} | https://oc.example.com/mcp | headers{} |",
    "reg:Code:global:remote-auth | remote-auth | Code | ~/.claude.json | - | http | - [] | env{} | "
    "https://auth.example.com/mcp | headers{} | helper=get-headers --json",
    "scan:~/.config/shared/.mcp.json:global:shared-a | shared-a | Code | ~/.config/shared/.mcp.json | - | "
    "stdio | shared-a [] | env{} | - | headers{} |",
    "scan:~/.config/shared/.mcp.json:global:shared-c | shared-c | Code | ~/.config/shared/.mcp.json | - | "
    "http | - [] | env{} | http://localhost:7000/mcp | headers{} |",
    "scan:~/.config/someapp/mcp.json:global:someapp-srv | someapp-srv | someapp | ~/.config/someapp/mcp.json "
    "| - | http | - [] | env{} | http://localhost:3000/mcp | headers{} |",
    "reg:Tinycast:global:tc-files | tc-files | Tinycast | ~/Library/Preferences/com.tinycast.app.plist | - | "
    "stdio | npx [-y tc-files] | env{} | - | headers{} |",
    "reg:Tinycast:global:tc-remote | tc-remote | Tinycast | ~/Library/Preferences/com.tinycast.app.plist | - "
    "| http | - [] | env{} | https://tc.example.com/mcp | headers{} | builtin",
    "scan:~/.config/tool/config.toml:global:tool-srv | tool-srv | tool | ~/.config/tool/config.toml | - | "
    "stdio | tool [] | env{} | - | headers{} |",
    "scan:~/.config/untrusted/.mcp.json:global:u1 | u1 | Code | ~/.config/untrusted/.mcp.json | - | stdio | "
    "u1 [] | env{} | - | headers{} |",
    "reg:VS Code:global:vs-memory | vs-memory | VS Code | ~/.config/Code/User/mcp.json | - | stdio | npx [-y "
    "@modelcontextprotocol/server-memory] | env{} | - | headers{} |",
    "scan:~/.config/Code/User/settings.json:global:vs-settings-srv | vs-settings-srv | VS Code · settings | "
    "~/.config/Code/User/settings.json | - | stdio | settings-server [] | env{} | - | headers{} |",
    "reg:Windsurf:global:wind | wind | Windsurf | ~/.codeium/windsurf/mcp_config.json | - | http | - [] | "
    "env{} | https://wind.example.com/mcp | headers{} |",
    "reg:Windsurf:global:wind-off | wind-off | Windsurf | ~/.codeium/windsurf/mcp_config.json | - | stdio | "
    "w [] | env{} | - | headers{} | off",
    "scan:~/.hermes/profiles/work/config.yaml:global:work-srv | work-srv | Hermes · work | "
    "~/.hermes/profiles/work/config.yaml | - | stdio | work-server [] | env{} | - | headers{} |",
};

TEST(ConfigDiscovery, FullPassOverAHomeWithEveryKindOfFile) {
  ParsedFileCache cache;
  test::TempHome home;
  installFixtureHome(home);
  // Comes after the fixture copy and before the only pass, so the FIFO, the link and the
  // out-of-bounds files are met together with the ordinary ones.
  addAwkwardEntries(home);
  const auto found = describeAll(ConfigDiscovery::discover(home.paths(), cache), home.path());
  // Compares with == inside EXPECT_TRUE so that a failure prints only the differing lines.
  // EXPECT_EQ would print both whole lists, in which one changed field is hard to spot.
  EXPECT_TRUE(found == kExpected) << "expected (-) and found (+):\n" << differingLines(kExpected, found);
}

// The quick form gets a list of files in place of walking the folders, so it can refresh known
// files but not find new ones. The first half checks that it loses nothing, the second what it
// does after changes on disk.
TEST(ConfigDiscovery, QuickPassRereadsTheScannedFilesOfTheLastFullPass) {
  ParsedFileCache cache;
  test::TempHome home;
  installFixtureHome(home);
  const auto full = ConfigDiscovery::discover(home.paths(), cache);
  const auto files = ConfigDiscovery::scanFiles(full);
  std::vector<std::string> relative;
  for (const auto& file : files) {
    relative.push_back(replaced(file, home.path().string(), "~"));
  }
  // These are the files behind the "scan:" ids, each listed once however many servers it holds:
  // ~/.config/shared/.mcp.json gives three records and one path. Files of the catalogue are left
  // out, since a quick pass reads those anyway.
  EXPECT_EQ(relative, (std::vector<std::string>{"~/.config/Code/User/settings.json",
                                                "~/.config/shared/.mcp.json", "~/.config/someapp/mcp.json",
                                                "~/.config/tool/config.toml", "~/.config/untrusted/.mcp.json",
                                                "~/.hermes/profiles/work/config.yaml"}));
  // With nothing changed on disk, the quick pass must return the same records in the same order as
  // the full one, including the catalogue records, which are not in the list of files.
  EXPECT_EQ(ConfigDiscovery::discover(home.paths(), files, cache), full);

  // A changed scanned file is read again; a new one waits for the next full pass.
  home.write(".config/tool/config.toml", "[mcp_servers.tool-srv]\ncommand = \"tool2\"\n");
  home.write(".config/newapp/mcp.json", R"({"mcpServers": {"new-srv": {"command": "n"}}})");
  const auto quick = ConfigDiscovery::discover(home.paths(), files, cache);
  const auto tool =
      std::find_if(quick.begin(), quick.end(), [](const auto& c) { return c.name == "tool-srv"; });
  // Must be an ASSERT, because the next check dereferences the iterator and a missing record would
  // leave it at the end.
  ASSERT_NE(tool, quick.end());
  EXPECT_EQ(tool->command, "tool2");
  // The new file is already on disk here, yet the count is unchanged since its path is not in the
  // list. The full pass on the next line walks the folders again and finds exactly that one server
  // more.
  EXPECT_EQ(quick.size(), full.size());
  EXPECT_EQ(ConfigDiscovery::discover(home.paths(), cache).size(), full.size() + 1);
}

TEST(ConfigDiscovery, VariablesOfDiscoveredEntriesResolveOrAreReported) {
  ParsedFileCache cache;
  test::TempHome home;
  installFixtureHome(home);
  // Only MINI_HOST is set. The fixtures also refer to DESK_TOKEN and ALPHA_TOKEN, which stay
  // unknown on purpose to show where a missing value is reported and where it is not.
  const TextMap environment = {{"MINI_HOST", "mini.example.com"}};
  std::map<std::string, std::vector<std::string>> unresolved;
  std::map<std::string, std::string> launch;
  for (const auto& config : ConfigDiscovery::discover(home.paths(), cache)) {
    const auto expanded = ConfigVariables::expand(config, environment, home.paths());
    unresolved[config.id] = expanded.unresolved;
    // Keeps one expanded value per record, enough to see the result of substitution: the URL if
    // there is one, otherwise the first argument, otherwise an empty string.
    launch[config.id] =
        expanded.config.url.value_or(expanded.config.args.empty() ? "" : expanded.config.args[0]);
  }
  // This variable stands in a header, where a missing value is reported with its ${...} form. The
  // last check of the test is the counterpart, a missing variable in an env value.
  EXPECT_EQ(unresolved.at("reg:Claude Desktop:global:desk-sse"), std::vector<std::string>{"${DESK_TOKEN}"});
  // at() matters here: it throws for an id that was not discovered, while operator[] would create
  // an empty list and let this check pass without the record.
  EXPECT_TRUE(unresolved.at("reg:MiniMax:global:mini").empty());
  EXPECT_EQ(launch.at("reg:MiniMax:global:mini"), "https://mini.example.com/mcp");
  // Ids hold the real path of the project, not "~", so the key has to be built from the temporary
  // home. The argument "${workspaceFolder}/db" of this entry is expected to become the project
  // folder followed by "/db".
  const std::string app = "reg:Code:proj:" + (home.path() / "code/app").string() + ":app-db";
  EXPECT_TRUE(unresolved.at(app).empty());
  EXPECT_EQ(launch.at(app), (home.path() / "code/app/db").string());
  // An unresolved environment value never blocks the probe.
  EXPECT_TRUE(unresolved.at("reg:Code:global:alpha").empty());
}

// A shorter form than describe() for tests that care only about which records exist, in what
// order, and which are off. The suffix is added only for records turned off.
std::vector<std::string> idsOf(const std::vector<ServerConfig>& configs, const fs::path& home) {
  std::vector<std::string> ids;
  for (const auto& config : configs) {
    ids.push_back(replaced(config.id, home.string(), "~") + (config.turnedOff ? " off" : ""));
  }
  return ids;
}

// Builds the explicit form of the inputs around a given registry. Scan roots and the folder test
// keep their defaults, so a test that depends on them has to set them on the returned value before
// the pass.
ConfigDiscovery::Inputs inputsFor(const test::TempHome& home, std::vector<KnownAgent> registry) {
  ConfigDiscovery::Inputs inputs;
  inputs.registry = std::move(registry);
  inputs.home = home.path();
  inputs.parkedDirectory = home.paths().parkedDir();
  inputs.filterDirectory = home.paths().filterDir();
  return inputs;
}

// A config kept as a link into a dotfiles folder: the catalogue reads it through the link,
// notices edits of the target, and the scan does not report the target a second time.
TEST(ConfigDiscovery, LinkedCatalogueFileIsReadOnceAndSeesEditsOfItsTarget) {
  ParsedFileCache cache;
  test::TempHome home;
  home.write(".config/dotfiles/claude.json", R"({"mcpServers": {"one": {"command": "a"}}})");
  // The link sits at the catalogue's path while its target lies under ~/.config, where the scan
  // walks. The same content is thus reachable in two ways, and a single "reg:" id is the right
  // outcome.
  fs::create_symlink(home.path() / ".config/dotfiles/claude.json", home.path() / ".claude.json");
  EXPECT_EQ(idsOf(ConfigDiscovery::discover(home.paths(), cache), home.path()),
            std::vector<std::string>{"reg:Code:global:one"});
  // Writes to the target and leaves the link alone. The second pass uses the same cache, so a
  // stale copy would show up as "two" missing from the result.
  home.write(".config/dotfiles/claude.json",
             R"({"mcpServers": {"one": {"command": "a"}, "two": {"url": "http://t"}}})");
  EXPECT_EQ(idsOf(ConfigDiscovery::discover(home.paths(), cache), home.path()),
            (std::vector<std::string>{"reg:Code:global:one", "reg:Code:global:two"}));
}

TEST(ConfigDiscovery, CatalogueFileThatGivesNothingMayStillBeFoundByTheScan) {
  ParsedFileCache cache;
  test::TempHome home;
  // Goose reads "extensions"; this file only has a generic server table.
  home.write(".config/goose/config.yaml", "mcp_servers:\n  g:\n    command: run\n");
  const auto configs = ConfigDiscovery::discover(home.paths(), cache);
  // Stops the test before the record is indexed. The count also shows that the file is reported
  // once, although both the catalogue and the scan come across it.
  ASSERT_EQ(configs.size(), 1u);
  // The "scan:" prefix shows which side produced the record. The label still names the agent,
  // because the file lies in Goose's own folder, and the file name is added to tell it from the
  // catalogue's record.
  EXPECT_EQ(configs[0].id, "scan:" + (home.path() / ".config/goose/config.yaml").string() + ":global:g");
  EXPECT_EQ(configs[0].source.label, "Goose \u00b7 config");
}

TEST(ConfigDiscovery, ParkedEntriesOnlyForAgentsThatParkOutsideTheirFile) {
  ParsedFileCache cache;
  test::TempHome home;
  // Asks Paths for the location instead of spelling it out, so the file lands where the registry
  // looks for it. It is turned back into a relative path below because home.write() takes one.
  const std::string cline =
      home.paths().resolveHomeRelative("Library/Application Support/Code/User/globalStorage/"
                                       "tavrenholtz.claude-dev/settings/cline_mcp_settings.json");
  home.write(fs::relative(cline, home.path()).string(), R"({"mcpServers": {"c": {"command": "c"}}})");
  const std::string windsurf = (home.path() / ".codeium/windsurf/mcp_config.json").string();
  // Writes a parked store file: the path of the config it belongs to, and the servers by name,
  // each with its entry kept as JSON text under "raw" rather than as a nested object.
  const auto store = [&](const char* file, const std::string& path) {
    home.write(std::string(".local/share/torvik/parked/") + file,
               nlohmann::json{{"file", path}, {"servers", {{"p", {{"raw", R"({"command": "p"})"}}}}}}.dump());
  };
  // Cline gets a parked file too, although its switch does not use that store. Its "p" must not
  // appear in the result, while Windsurf's does and is marked off.
  store("cline.json", cline);
  store("windsurf.json", windsurf); // Windsurf's own file is missing: its parked entry still shows
  EXPECT_EQ(idsOf(ConfigDiscovery::discover(home.paths(), cache), home.path()),
            (std::vector<std::string>{"reg:Cline:global:c", "reg:Windsurf:global:p off"}));

  auto inputs = inputsFor(home, AgentRegistry::known(home.paths()));
  // Without a parked directory there is no store to read, so Windsurf's entry disappears and only
  // the server from Cline's own file is left.
  inputs.parkedDirectory.reset();
  EXPECT_EQ(idsOf(ConfigDiscovery::discover(inputs, cache), home.path()),
            std::vector<std::string>{"reg:Cline:global:c"});
}

// The Electron agents, Goose and OpenCode keep their folders in XDG_CONFIG_HOME where it is set, as
// those programs do themselves; the agents that keep dot folders in the home folder are read there
// still.
TEST(ConfigDiscovery, AgentsOfTheConfigFolderAreReadFromTheConfigHome) {
  ParsedFileCache cache;
  test::TempHome home;
  // The second argument moves the config home to ~/xdg, independent of the environment the tests
  // run in. The files below are divided accordingly: those of the config folder go under xdg,
  // Cursor's stays in its dot folder.
  const Paths paths(home.path(), (home.path() / "xdg").string());
  const std::string server = R"({"mcpServers": {"s": {"command": "s"}}})";
  home.write("xdg/Code/User/mcp.json", R"({"servers": {"v": {"command": "v"}}})");
  home.write("xdg/Claude/claude_desktop_config.json", server);
  home.write("xdg/Code/User/globalStorage/tavrenholtz.claude-dev/settings/cline_mcp_settings.json", server);
  home.write(".cursor/mcp.json", server);
  home.write("xdg/goose/config.yaml", "extensions:\n  g:\n    type: stdio\n    cmd: g\n");
  home.write("xdg/opencode/opencode.json", R"({"mcp": {"o": {"type": "local", "command": ["o"]}}})");
  const auto configs = ConfigDiscovery::discover(paths, cache);
  std::vector<std::string> sources;
  for (const auto& config : configs) {
    sources.push_back(config.id + " " + replaced(config.source.path, home.path().string(), "~"));
  }
  // Discovery orders by server name, and three of these servers are all called "s". Sorting the
  // finished strings gives a list ordered by agent, which is easier to read and extend.
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ(sources,
            (std::vector<std::string>{
                "reg:Claude Desktop:global:s ~/xdg/Claude/claude_desktop_config.json",
                "reg:Cline:global:s "
                "~/xdg/Code/User/globalStorage/tavrenholtz.claude-dev/settings/cline_mcp_settings.json",
                "reg:Cursor:global:s ~/.cursor/mcp.json",
                "reg:Goose:global:g ~/xdg/goose/config.yaml",
                "reg:OpenCode:global:o ~/xdg/opencode/opencode.json",
                "reg:VS Code:global:v ~/xdg/Code/User/mcp.json",
            }));

  // The same applications' folders under ~/.config, where the scan still walks, are theirs too.
  home.write(".config/Code/User/mcp.json", R"({"servers": {"w": {"command": "w"}}})");
  home.write(".config/goose/mcp.json", server);
  // Keyed by file, so several servers in one file would overwrite each other with the same label.
  // A path that was not found gives an empty label in the checks below and fails them.
  std::map<std::string, std::string> labels;
  for (const auto& config : ConfigDiscovery::discover(paths, cache)) {
    labels[replaced(config.source.path, home.path().string(), "~")] = config.source.label;
  }
  // A scanned file gets the agent's name with a suffix, here the file name, whereas the
  // catalogue's own file under xdg keeps the plain label checked at the end.
  EXPECT_EQ(labels["~/.config/Code/User/mcp.json"], "VS Code \u00b7 mcp");
  EXPECT_EQ(labels["~/.config/goose/mcp.json"], "Goose \u00b7 mcp");
  EXPECT_EQ(labels["~/xdg/Code/User/mcp.json"], "VS Code");
}

// A string holding half a character ("\ud800" alone) is JSON, and the agents' JavaScript reads
// it (as U+FFFD once it leaves as UTF-8): the file's servers are all read, in a catalogue file and
// a scanned one, with comments or without, wherever the escape stands.
TEST(ConfigDiscovery, AFileHoldingHalfACharacterIsReadAsItsAgentReadsIt) {
  ParsedFileCache cache;
  test::TempHome home;
  home.write(".claude.json", R"({"mcpServers": {"a": {"command": "x", "env": {"lone\ud800key": "1"}},
    "b\udc00": {"command": "y"}}, "projects": {"/gone\ud800": {}}})");
  // The scanned counterpart adds a comment and a trailing comma, so the tolerant reading of such
  // files is tested with the same kind of escape. This literal is not raw, hence the doubled
  // backslash.
  home.write("work/mcp.json",
             "{\n  // mine\n  \"mcpServers\": {\"c\": {\"command\": \"z\", \"args\": [\"\\ud800\"]},}\n}");
  auto inputs = inputsFor(home, {{"Code", (home.path() / ".claude.json").string(), ConfigShape::json}});
  inputs.scanRoots = {(home.path() / "work").string()};
  const auto configs = ConfigDiscovery::discover(inputs, cache);
  std::vector<std::string> found;
  for (const ServerConfig& config : configs) {
    found.push_back(config.name + " " + config.command.value_or("-") + " " + join(config.args) +
                    join(config.env));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"a x []{lone\uFFFDkey=1}", "b\uFFFD y []{}", "c z [\uFFFD]{}"}));
}

TEST(ConfigDiscovery, DenyListTurnsOffOnlyRecordsLabelledExactlyCode) {
  ParsedFileCache cache;
  test::TempHome home;
  const std::string server = R"({"mcpServers": {"x": {"command": "x"}, "y": {"command": "y"}}})";
  home.write("cc/.claude.json", server);
  // Lies beside the .claude.json of the registry entry, under cc and not under the home itself, so
  // the deny list is found relative to that config file.
  home.write("cc/.claude/settings.json", R"({"deniedMcpServers": [{"serverName": "x"}]})");
  home.write("cc/sub/mcp.json", server);
  home.write(".cursor/mcp.json", server);
  auto inputs = inputsFor(home, {{"Code", (home.path() / "cc/.claude.json").string(), ConfigShape::json},
                                 {"Cursor", (home.path() / ".cursor/mcp.json").string(), ConfigShape::json}});
  inputs.scanRoots = {(home.path() / "cc").string()};
  // The scanned copy lies inside the same cc folder and is labelled "Code · sub". It serves as the
  // near miss: related to Code, but not labelled exactly so.
  const std::string sub = "scan:~/cc/sub/mcp.json:global:";
  // Three records are named "x", and only the one labelled "Code" is off. Within a name the labels
  // sort as "Code", "Code · sub", "Cursor", which is why the record at index 1 below is the
  // scanned one.
  EXPECT_EQ(idsOf(ConfigDiscovery::discover(inputs, cache), home.path()),
            (std::vector<std::string>{"reg:Code:global:x off", sub + "x", "reg:Cursor:global:x",
                                      "reg:Code:global:y", sub + "y", "reg:Cursor:global:y"}));
  EXPECT_EQ(ConfigDiscovery::discover(inputs, cache)[1].source.label, "Code \u00b7 sub");
}

TEST(ConfigDiscovery, ClaudeSettingsCountOnlyWhenClaudeCodeReadsThem) {
  // Claude Code reads its settings file as strict JSON and ignores one with comments or trailing
  // commas: then neither its deny list nor its project approvals count.
  struct Case {
    const char* name;
    const char* settings;
    std::vector<std::string> ids;
  };
  const std::string scanned = "scan:~/cc/proj/.mcp.json:global:";
  // The same two settings are given three times, and only the syntax differs. When they count, "x"
  // is off and "p" is missing from the result altogether; when they are ignored, "x" is on and
  // both project servers appear.
  const std::vector<Case> cases = {
      {"strict JSON",
       R"({"deniedMcpServers": [{"serverName": "x"}], "disabledMcpjsonServers": ["p"]})",
       {scanned + "q", "reg:Code:global:x off"}},
      {"a comment",
       "{\n  // mine\n  \"deniedMcpServers\": [{\"serverName\": \"x\"}],\n  \"disabledMcpjsonServers\": "
       "[\"p\"]\n}",
       {scanned + "p", scanned + "q", "reg:Code:global:x"}},
      {"a trailing comma",
       R"({"deniedMcpServers": [{"serverName": "x"},], "disabledMcpjsonServers": ["p"]})",
       {scanned + "p", scanned + "q", "reg:Code:global:x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, like the home, so that no parsed file or leftover from the case
    // before can influence the result.
    ParsedFileCache cache;
    test::TempHome home;
    const std::string project = (home.path() / "cc/proj").string();
    // Built with a JSON library because the project's key is the temporary path. The project is
    // trusted and all its servers are enabled here, which leaves the settings file as the only
    // thing that can drop "p".
    home.write("cc/.claude.json",
               nlohmann::json{
                   {"mcpServers", {{"x", {{"command", "x"}}}}},
                   {"projects",
                    {{project, {{"hasTrustDialogAccepted", true}, {"enableAllProjectMcpServers", true}}}}}}
                   .dump());
    home.write("cc/.claude/settings.json", c.settings);
    home.write("cc/proj/.mcp.json", R"({"mcpServers": {"p": {"command": "p"}, "q": {"command": "q"}}})");
    auto inputs = inputsFor(home, {{"Code", (home.path() / "cc/.claude.json").string(), ConfigShape::json}});
    inputs.scanRoots = {(home.path() / "cc").string()};
    EXPECT_EQ(idsOf(ConfigDiscovery::discover(inputs, cache), home.path()), c.ids);
  }
}

TEST(ConfigDiscovery, OneNameTwiceInOneFileCountsWhereItsAgentReadsIt) {
  // An agent whose switch parks entries reads one key ("mcpServers", or "servers" for VS Code):
  // the declaration there counts. For the others the first declaration in the reader's order wins:
  // the live table before the in-file off store, the specific keys before the generic ones.
  struct Case {
    const char* label;
    const char* command;
    bool off;
  };
  // File and shape are the same for each row, so the label alone decides which key is read. VS
  // Code takes "servers" and gets "generic"; the others take "mcpServers" and get "live".
  for (const Case& c : std::vector<Case>{{"Cursor", "live", false},
                                         {"Claude Desktop", "live", false},
                                         {"VS Code", "generic", false},
                                         {"Kimi Code", "live", false}}) {
    SCOPED_TRACE(c.label);
    ParsedFileCache cache;
    test::TempHome home;
    // Declares "x" in four places with a different command each, so the command found tells which
    // declaration won. The parked copy would also show as off.
    home.write("a/mcp.json", R"({
      "mcpServers": {"x": {"command": "live"}},
      "_torvik_disabled": {"x": {"command": "parked"}},
      "servers": {"x": {"command": "generic"}},
      "mcp": {"servers": {"x": {"command": "nested"}}}
    })");
    const auto configs = ConfigDiscovery::discover(
        inputsFor(home, {{c.label, (home.path() / "a/mcp.json").string(), ConfigShape::json}}), cache);
    // The four declarations must collapse into one record; the losing ones may not appear as
    // further servers.
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].command, c.command);
    EXPECT_EQ(configs[0].turnedOff, c.off);
  }
}

TEST(ConfigDiscovery, AServerParkedFromTheKeyItsAgentReadsIsOffWhateverOtherKeysHold) {
  // A name the agent's own key lacks counts from the parked store first, then from the in-file
  // off store, and only then from a key the agent does not read.
  struct Case {
    const char* label;
    const char* file;
    bool parked;
    const char* command;
    bool off;
  };
  // Both keys hold the name, so the command shows which key the agent reads: "from-mcpServers" for
  // Cursor, "from-servers" for VS Code.
  const char* both = R"({"mcpServers": {"docs": {"command": "from-mcpServers"}},
                         "servers": {"docs": {"command": "from-servers"}}})";
  // Here the agent's own key exists but lacks "docs", which leaves the in-file off store and the
  // foreign key to compete, joined by the parked store when the case asks for it.
  const char* copies = R"({"mcpServers": {"other": {"command": "o"}},
                           "_torvik_disabled": {"docs": {"command": "in-file"}},
                           "servers": {"docs": {"command": "from-servers"}}})";
  // The rows follow the order of precedence. With the "copies" file Cursor gets "stored" if a
  // parked entry exists and "in-file" if not, both off. The last row has only the foreign key
  // left, and that declaration counts as on.
  for (const Case& c : std::vector<Case>{
           {"Cursor", both, false, "from-mcpServers", false},
           {"VS Code", both, false, "from-servers", false},
           {"Cursor", R"({"servers": {"docs": {"command": "from-servers"}}})", true, "stored", true},
           {"VS Code", R"({"mcpServers": {"docs": {"command": "from-mcpServers"}}})", true, "stored", true},
           {"Cursor", copies, true, "stored", true},
           {"Cursor", copies, false, "in-file", true},
           {"Cursor", R"({"servers": {"docs": {"command": "from-servers"}}})", false, "from-servers", false},
       }) {
    // Labels repeat across the rows, so the trace also carries the parked flag and the file's text
    // to identify the failing one.
    SCOPED_TRACE(std::string(c.label) + (c.parked ? " parked: " : ": ") + c.file);
    ParsedFileCache cache;
    test::TempHome home;
    const std::string path = home.write("a/mcp.json", c.file).string();
    if (c.parked) {
      // The store file is named by the same function that discovery's store offers for a label,
      // and its "file" value is the very path given to the registry below.
      home.write(
          ".local/share/torvik/parked/" + ParkedStore::fileName(c.label),
          nlohmann::json{{"file", path}, {"servers", {{"docs", {{"raw", R"({"command": "stored"})"}}}}}}
              .dump());
    }
    std::vector<ServerConfig> docs;
    for (ServerConfig& config :
         ConfigDiscovery::discover(inputsFor(home, {{c.label, path, ConfigShape::json}}), cache)) {
      // The "copies" file also declares "other", which this test is not about. Collecting by name
      // keeps the count below a check on "docs" alone.
      if (config.name == "docs") {
        docs.push_back(std::move(config));
      }
    }
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].command, c.command);
    EXPECT_EQ(docs[0].turnedOff, c.off);
  }
}

TEST(ConfigDiscovery, StaleProjectsAreDroppedByTheFolderTestGiven) {
  ParsedFileCache cache;
  test::TempHome home;
  home.write(".claude.json", R"({"projects": {
    "/kept": {"mcpServers": {"k": {"command": "k"}}},
    "/gone": {"mcpServers": {"g": {"command": "g"}}},
    "": {"mcpServers": {"e": {"command": "e"}}}
  }})");
  auto inputs = inputsFor(home, {{"Code", (home.path() / ".claude.json").string(), ConfigShape::json}});
  // Replaces the check on disk, so the test needs no folders at the root of the file system. It
  // answers true for "/kept" only.
  inputs.folderExists = [](const std::string& path) { return path == "/kept"; };
  // "/gone" is dropped, but the empty project path stays even though the folder test would answer
  // false for it. Its id has nothing between the two colons: "reg:Code:proj::e".
  EXPECT_EQ(idsOf(ConfigDiscovery::discover(inputs, cache), home.path()),
            (std::vector<std::string>{"reg:Code:proj::e", "reg:Code:proj:/kept:k"}));
}

TEST(ConfigDiscovery, FifosInPlaceOfConfigFilesNeverBlockAPass) {
  ParsedFileCache cache;
  test::TempHome home;
  // Covers two catalogue files and the Claude settings file, which are read at different points of
  // a pass. The parent folder is created first because mkfifo makes only the last part of the
  // path.
  for (const char* path : {".cursor/mcp.json", ".claude.json", ".claude/settings.json"}) {
    fs::create_directories((home.path() / path).parent_path());
    ASSERT_EQ(::mkfifo((home.path() / path).c_str(), 0600), 0);
  }
  home.write(".kimi-code/mcp.json", R"({"mcpServers": {"k": {"command": "k"}}})");
  // Runs on its own thread so that a blocked read ends in a failed check and not in a silent hang.
  // The lambda holds references to home and cache, and since both are declared before the future,
  // they are destroyed only after its destructor has waited for the pass.
  auto pass = std::async(std::launch::async, [&] { return ConfigDiscovery::discover(home.paths(), cache); });
  ASSERT_EQ(pass.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "discovery blocked";
  // The regular file must still be read, so getting past the FIFOs does not mean giving up the
  // rest of the pass.
  EXPECT_EQ(idsOf(pass.get(), home.path()), std::vector<std::string>{"reg:Kimi Code:global:k"});
}

TEST(ConfigDiscovery, Helpers) {
  test::TempHome home;
  fs::create_directories(home.path() / "code/app");
  // Only the exact name ".mcp.json" marks a project's file and yields the folder around it. A
  // plain "mcp.json" in the same place belongs to no project.
  EXPECT_EQ(ConfigDiscovery::claudeProjectFolder("/p/app/.mcp.json"), "/p/app");
  EXPECT_EQ(ConfigDiscovery::claudeProjectFolder("/p/app/mcp.json"), std::nullopt);
  EXPECT_TRUE(ConfigDiscovery::isExistingFolder("~/code/app", home.paths()));
  EXPECT_TRUE(ConfigDiscovery::isExistingFolder("~", home.paths()));
  EXPECT_FALSE(ConfigDiscovery::isExistingFolder("~/code/none", home.paths()));
  // An existing path is not enough: a regular file is not a folder.
  home.write("file", "");
  EXPECT_FALSE(ConfigDiscovery::isExistingFolder((home.path() / "file").string(), home.paths()));

  fs::create_directory_symlink(home.path() / "code", home.path() / "linked");
  // The link is followed and ".." removed, while the missing last part is kept as written. The
  // second check goes further, with the folder missing too, so a path can be resolved before its
  // file exists.
  EXPECT_EQ(ConfigDiscovery::resolvedPath((home.path() / "linked/app/../app/missing.json").string()),
            (home.path() / "code/app/missing.json").string());
  EXPECT_EQ(ConfigDiscovery::resolvedPath((home.path() / "linked/none/x.json").string()),
            (home.path() / "code/none/x.json").string());

  const auto registry = AgentRegistry::known(home.paths());
  // The second argument is the name derived from the file's surroundings. It is returned unchanged
  // when no agent owns the folder, and becomes the suffix when an agent does and the name says
  // something new.
  const auto labelOf = [&](const std::string& relative, const std::string& derived) {
    return ConfigDiscovery::label((home.path() / relative).string(), derived, registry, home.path());
  };
  EXPECT_EQ(labelOf("x/.mcp.json", "x"), "Code");
  EXPECT_EQ(labelOf(".cursor/sub/mcp.json", "sub"), "Cursor \u00b7 sub");
  // A file in the agent's own folder is told apart by its name, not the folder the agent has too.
  EXPECT_EQ(labelOf(".cursor/work-mcp.json", "cursor"), "Cursor \u00b7 work-mcp");
  // The leading dot of a hidden file is left out of the suffix, as the extension is: ".team.json"
  // gives "team".
  EXPECT_EQ(labelOf(".cursor/.team.json", "cursor"), "Cursor \u00b7 team");
  EXPECT_EQ(labelOf(".config/Code/User/settings.json", "User"), "VS Code \u00b7 settings");
  EXPECT_EQ(labelOf(".hermes/profiles/work/config.yaml", "work"), "Hermes \u00b7 work");
  EXPECT_EQ(labelOf(".config/other/mcp.json", "other"), "other");
  EXPECT_EQ(labelOf("settings.json", "home"), "home"); // Claude Code's folder is the home itself

  // With the config home elsewhere, ~/.config's application folders still name their agents; the
  // dot folders of the home are where they were.
  const Paths moved(home.path(), (home.path() / "xdg").string());
  const auto movedRegistry = AgentRegistry::known(moved);
  const auto labelWithMoved = [&](const std::string& relative, const std::string& derived) {
    // Hands over the config home as well, which labelOf leaves at its default. With it, folders
    // under ~/.config can be matched to agents whose registered files now lie under xdg.
    return ConfigDiscovery::label((home.path() / relative).string(), derived, movedRegistry, home.path(),
                                  moved.configHome());
  };
  EXPECT_EQ(labelWithMoved(".config/Code/User/mcp.json", "User"), "VS Code \u00b7 mcp");
  // Cline's folder lies inside VS Code's User folder, so both agents match this path. The deeper,
  // more specific folder has to win.
  EXPECT_EQ(
      labelWithMoved(".config/Code/User/globalStorage/tavrenholtz.claude-dev/settings/x.json", "settings"),
      "Cline \u00b7 x");
  EXPECT_EQ(labelWithMoved("xdg/Code/User/other.json", "User"), "VS Code \u00b7 other");
  EXPECT_EQ(labelWithMoved(".cursor/sub/mcp.json", "sub"), "Cursor \u00b7 sub");
  EXPECT_EQ(labelWithMoved(".config/other/mcp.json", "other"), "other");
}

TEST(ConfigDiscovery, NamesSortIgnoringCaseThenByLabelKeepingDiscoveryOrder) {
  // Sets only the three fields that matter here: name and label decide the order, and the id makes
  // each record recognisable afterwards.
  const auto config = [](std::string name, std::string label, std::string id) {
    ServerConfig c;
    c.name = std::move(name);
    c.source.label = std::move(label);
    c.id = std::move(id);
    return c;
  };
  std::vector<ServerConfig> configs = {config("beta", "Code", "1"),  config("Alpha", "Cursor", "2"),
                                       config("alpha", "Code", "3"), config("ALPHA", "Code", "4"),
                                       config("Äpfel", "Code", "5"), config("zulu", "Code", "6"),
                                       config("alpha", "Cline", "7")};
  ConfigDiscovery::sortConfigs(configs);
  std::vector<std::string> ids;
  for (const auto& c : configs) {
    ids.push_back(c.id);
  }
  // Four names are "alpha" once case is ignored, and their labels order them as Cline (7), Code (3
  // and 4), Cursor (2). Records 3 and 4 tie completely and keep their input order, so the sort has
  // to be stable. "Äpfel" (5) comes before "beta" (1), so the accented letter is placed with the
  // A's; comparing bytes would put it after "zulu" (6).
  EXPECT_EQ(ids, (std::vector<std::string>{"7", "3", "4", "2", "5", "1", "6"}));
}

} // namespace
} // namespace torvik::config_discovery_test
