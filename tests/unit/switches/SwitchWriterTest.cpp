// Writing planned changes: the before-text check, backups, modes, links and whole plans.
#include "switches/SwitchWriter.h"

#include "discovery/ParkedStore.h"
#include "platform/UUID.h"
#include "support/TempHome.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::switch_writer_test {
namespace {

namespace fs = std::filesystem;
using SwitchWriter::Outcome;
using SwitchWriter::WriteError;

// Uses stat, which follows links, so for a link this is the mode of the file it leads to. The mask
// removes the file type bits.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Hidden files are listed too, so a temporary file left behind shows up in the comparisons. A
// folder that cannot be opened gives an empty list instead of an exception. Sorting is needed
// because directory order is unspecified.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    found.push_back(it->path().filename().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Reads in binary, so the bytes come back unaltered. A missing file reads as an empty string, so
// checks for absence use fs::exists instead.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a change with one agent. An empty before means that the plan expects no file at the path;
// a before of "" would mean an empty file. Parked entries, the hide file and the ownFile flag keep
// their defaults, and callers set them afterwards.
SwitchChange change(const fs::path& path,
                    std::optional<std::string> before,
                    std::string after,
                    std::string agent = "Cursor") {
  SwitchChange c;
  c.agents = {std::move(agent)};
  c.path = path.string();
  c.before = std::move(before);
  c.after = std::move(after);
  return c;
}

// Each test gets a fresh home. The member order matters: backups and parked are computed from
// home, so home must be declared first. The time is taken once and passed to each call, which lets
// a test work out the expected backup name with backupName.
class SwitchWriterTest : public ::testing::Test {
protected:
  test::TempHome home;
  fs::path backups = home.paths().backupsDir();
  fs::path parked = home.paths().parkedDir();
  Date now = std::chrono::system_clock::now();
};

TEST_F(SwitchWriterTest, ReplacesTheFileAndKeepsABackupOfTheOldBytes) {
  const fs::path file = home.write(".cursor/mcp.json", "{\"old\": 1}\n");
  // A mode other than 0600 shows that the replacement takes over the mode of the old file, since a
  // file made from nothing gets 0600.
  fs::permissions(file, fs::perms(0644));
  ASSERT_TRUE(SwitchWriter::write(change(file, "{\"old\": 1}\n", "{\"new\": 2}\n"), backups, now));
  EXPECT_EQ(contents(file), "{\"new\": 2}\n");
  EXPECT_EQ(modeOf(file), 0644u);
  const auto saved = names(backups);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], SwitchWriter::backupName(file, "Cursor", now));
  EXPECT_EQ(contents(backups / saved[0]), "{\"old\": 1}\n");
  // The backup does not copy the mode 0644 of the original: it is readable by its owner alone, in
  // a folder closed to others.
  EXPECT_EQ(modeOf(backups / saved[0]), 0600u);
  EXPECT_EQ(modeOf(backups), 0700u);
  EXPECT_EQ(names(file.parent_path()), std::vector<std::string>{"mcp.json"}); // no temporary file left
}

TEST_F(SwitchWriterTest, TwoSwitchesInOneSecondKeepBothBackups) {
  const fs::path file = home.write(".cursor/mcp.json", "original");
  ASSERT_TRUE(SwitchWriter::write(change(file, "original", "second"), backups, now));
  // The same now, path and agent give the same backup name as the first write, which forces the
  // collision.
  ASSERT_TRUE(SwitchWriter::write(change(file, "second", "third"), backups, now));
  const std::string first = SwitchWriter::backupName(file, "Cursor", now);
  // Cuts the five characters of ".json" and puts the number before the extension.
  const std::string numbered = first.substr(0, first.size() - 5) + "-2.json";
  // The numbered name comes first in the sorted list because '-' sorts before '.' where the two
  // names part.
  EXPECT_EQ(names(backups), (std::vector<std::string>{numbered, first}));
  EXPECT_EQ(contents(backups / first), "original");
  EXPECT_EQ(contents(backups / numbered), "second");
}

TEST_F(SwitchWriterTest, CreatesANewFileWithItsFoldersAndNoBackup) {
  // Neither .config/new nor deep exists yet, so the write has to make more than one folder level.
  const fs::path file = home.path() / ".config/new/deep/settings.json";
  ASSERT_TRUE(SwitchWriter::write(change(file, std::nullopt, "{}\n"), backups, now));
  EXPECT_EQ(contents(file), "{}\n");
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  EXPECT_EQ(modeOf(home.path() / ".config/new"), 0700u);
  // Nothing was replaced, so not even the backups folder is made.
  EXPECT_FALSE(fs::exists(backups));
}

TEST_F(SwitchWriterTest, RefusesAFileThatIsNotWhatThePlanWasMadeFrom) {
  const fs::path file = home.write("c/settings.json", "current");
  struct Case {
    const char* name;
    fs::path path;
    std::optional<std::string> before;
  };
  // The three ways a plan can be out of date: other text, a file where none was expected, and no
  // file where one was expected. All are reported as the same error, with the path of the change.
  const std::vector<Case> cases = {
      {"text differs", file, "planned"},
      {"file appeared since", file, std::nullopt},
      {"file gone since", home.path() / "c/gone.json", "planned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = SwitchWriter::write(change(c.path, c.before, "after"), backups, now);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), WriteError::fileChanged(c.path.string()));
  }
  // Here before equals the bytes of the file, yet the write is refused: 0xFF cannot occur in valid
  // UTF-8, and such a file counts as changed.
  home.write("c/binary.json", "\xFF\xFE");
  EXPECT_EQ(SwitchWriter::write(change(home.path() / "c/binary.json", "\xFF\xFE", "x"), backups, now).error(),
            WriteError::fileChanged((home.path() / "c/binary.json").string()));
  // The refusals leave no trace: the file keeps its text, the missing one is not created, and no
  // backup is taken.
  EXPECT_EQ(contents(file), "current");
  EXPECT_FALSE(fs::exists(home.path() / "c/gone.json"));
  EXPECT_FALSE(fs::exists(backups));
}

TEST_F(SwitchWriterTest, ALargeFileIsComparedWholeWithThePlan) {
  // Claude Code's user file often runs to megabytes: it is compared piece by piece, to the end.
  std::string planned = "{\"projects\": \"" + std::string(300 * 1024, 'a') + "\"}\n";
  const fs::path file = home.write(".claude.json", planned);
  std::string edited = planned;
  // The 'a' run starts at offset 14 and is 300 KiB long, so offset 204800 falls inside it and the
  // length stays the same. Only a comparison of the bytes can find this difference.
  edited[200 * 1024] = 'b'; // past the first pieces read
  struct Case {
    const char* name;
    std::string before;
    bool written;
  };
  // The order of the rows matters: the last one replaces the file, while those before it need the
  // planned text still in place. In the second row the file has one byte more than the plan, so a
  // match of all planned bytes is not enough; the file must also end there.
  for (const Case& c :
       std::vector<Case>{{"one byte differs far in", edited, false},
                         {"one byte short at the end", planned.substr(0, planned.size() - 1), false},
                         {"exactly the planned bytes", planned, true}}) {
    SCOPED_TRACE(c.name);
    const auto result = SwitchWriter::write(change(file, c.before, "{}\n", "Claude Code"), backups, now);
    EXPECT_EQ(result.has_value(), c.written);
    if (!c.written) {
      EXPECT_EQ(result.error(), WriteError::fileChanged(file.string()));
      EXPECT_EQ(contents(file), planned);
      EXPECT_FALSE(fs::exists(backups));
    }
  }
  EXPECT_EQ(contents(file), "{}\n");
  EXPECT_EQ(contents(backups / SwitchWriter::backupName(file, "Claude Code", now)), planned);
}

TEST_F(SwitchWriterTest, ANewFileWhoseFolderIsTakenByAFileIsNotWritten) {
  // A regular file occupies the name .cursor, so the folder for mcp.json cannot be made.
  home.write(".cursor", "a file where the agent's folder should be");
  const fs::path file = home.path() / ".cursor/mcp.json";
  const auto result = SwitchWriter::write(change(file, std::nullopt, "{}\n"), backups, now);
  ASSERT_FALSE(result);
  // No file could have changed here, as none was expected and none is there, so the error is the
  // general failure and not fileChanged.
  EXPECT_EQ(result.error(), WriteError::failed(file.string()));
  EXPECT_EQ(contents(home.path() / ".cursor"), "a file where the agent's folder should be");
  // The home holds nothing else, which also rules out a backups folder or a stray temporary file.
  EXPECT_EQ(names(home.path()), std::vector<std::string>{".cursor"});
}

TEST_F(SwitchWriterTest, ReplacesTheFinalTargetOfALinkAndKeepsTheLink) {
  const fs::path real = home.write("dotfiles/claude/settings.json", "old");
  fs::permissions(real, fs::perms(0640));
  fs::create_directories(home.path() / ".claude");
  // Two links are chained: .claude/settings.json leads to linked/settings.json, and linked is
  // itself a link to dotfiles/claude. The write has to follow both to reach the real file.
  fs::create_directory_symlink(home.path() / "dotfiles/claude", home.path() / "linked");
  const fs::path link = home.path() / ".claude/settings.json";
  fs::create_symlink(home.path() / "linked/settings.json", link);
  ASSERT_TRUE(SwitchWriter::write(change(link, "old", "new", "Code"), backups, now));
  // A rename onto the link's own path would have put a regular file in its place and left the real
  // file old.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(real), "new");
  EXPECT_EQ(modeOf(real), 0640u);
  EXPECT_EQ(names(backups), std::vector<std::string>{SwitchWriter::backupName(real, "Code", now)});
  // The folder of the real file is checked because a temporary file has to sit beside its target
  // for a rename within one folder.
  EXPECT_EQ(names(real.parent_path()), std::vector<std::string>{"settings.json"});
}

TEST_F(SwitchWriterTest, WritesThroughALinkWhoseFileIsNotMadeYetAndRefusesLinksThatLeadNowhere) {
  using Kind = WriteError::Kind;
  // A row sets either error or written. When error is empty the text must land at written;
  // otherwise missing names the folder the error must report, and is empty for loops, where there
  // is no such folder.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links; ///< link (under the home) → what it holds
    std::vector<std::string> folders;                       ///< folders made first
    std::string file;                                       ///< the file the change names
    std::optional<Kind> error;
    std::string written; ///< where the text lands, when it is written
    std::string missing; ///< the folder the refusal names
  };
  const std::string settings = ".claude/settings.json";
  // Relative links resolve from the folder that holds them: "../dotfiles/claude/settings.json"
  // inside .claude leads to dotfiles/claude/settings.json under the home. The rule the rows draw
  // out is that a missing folder is made when the path of the change names it, as with
  // .config/claude, but not when just a link points to it.
  const std::vector<Case> cases = {
      {"a link to a file not made yet in a folder that exists",
       {{settings, "../dotfiles/claude/settings.json"}},
       {".claude", "dotfiles/claude"},
       settings,
       std::nullopt,
       "dotfiles/claude/settings.json",
       ""},
      {"a link to a file not made yet through a linked folder",
       {{".claude", "dotfiles/claude"}, {"dotfiles/claude/settings.json", "real/settings.json"}},
       {"dotfiles/claude/real"},
       settings,
       std::nullopt,
       "dotfiles/claude/real/settings.json",
       ""},
      {"a missing folder the path itself names is made",
       {{".config", "dotfiles/config"}},
       {"dotfiles/config"},
       ".config/claude/settings.json",
       std::nullopt,
       "dotfiles/config/claude/settings.json",
       ""},
      {"a link into a folder that does not exist",
       {{settings, "../dotfiles/claude/settings.json"}},
       {".claude"},
       settings,
       Kind::linkToMissingFolder,
       "",
       "dotfiles/claude"},
      {"a linked folder that does not exist",
       {{".claude", "dotfiles/claude"}},
       {},
       settings,
       Kind::linkToMissingFolder,
       "",
       "dotfiles/claude"},
      {"a link to itself", {{settings, "settings.json"}}, {".claude"}, settings, Kind::linkLoop, "", ""},
      {"two links that lead to each other",
       {{settings, "other.json"}, {".claude/other.json", "settings.json"}},
       {".claude"},
       settings,
       Kind::linkLoop,
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows reuse names such as .claude, once as a folder and once as a link, so each needs a
    // home of its own.
    test::TempHome place;
    // Folders come before links, because making a folder through a link with no far end would
    // fail.
    for (const std::string& folder : c.folders) {
      fs::create_directories(place.path() / folder);
    }
    for (const auto& [link, to] : c.links) {
      // Makes the folder that holds the link, not the folder it leads to; the refusal rows depend
      // on that one staying absent.
      fs::create_directories((place.path() / link).parent_path());
      fs::create_symlink(to, place.path() / link);
    }
    const fs::path file = place.path() / c.file;
    const fs::path placeBackups = place.paths().backupsDir();
    const auto result = SwitchWriter::write(change(file, std::nullopt, "{}\n", "Code"), placeBackups, now);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, *c.error);
      // The error carries the path the change named, not the place the links lead to, since that
      // path is what ties the error back to its change.
      EXPECT_EQ(result.error().path, file.string());
      if (!c.missing.empty()) {
        EXPECT_EQ(result.error().folder, (place.path() / c.missing).string());
      }
      // Nothing was made: no folder at the far end, no file, and every link as it was.
      EXPECT_FALSE(fs::exists(place.path() / "dotfiles/claude"));
      // read_symlink returns the stored text without following it, so it also works on the loops
      // and on links with no far end.
      for (const auto& [link, to] : c.links) {
        EXPECT_EQ(fs::read_symlink(place.path() / link), fs::path(to));
      }
      continue;
    }
    // The streamed part is evaluated only when the assertion fails, so error() is not called on a
    // successful result.
    ASSERT_TRUE(result) << static_cast<int>(result.error().kind);
    EXPECT_EQ(contents(place.path() / c.written), "{}\n");
    EXPECT_EQ(modeOf(place.path() / c.written), 0600u);
    // is_symlink looks at the link itself, so this fails if the write put a regular file in its
    // place.
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(place.path() / link)) << link;
    }
    EXPECT_FALSE(fs::exists(placeBackups)); // nothing was replaced, so nothing is backed up
  }
}

// The texts are built from an error and a plan alone, so no fixture and no files are needed; the
// paths do not have to exist.
TEST(SwitchWriterText, LinksThatLeadNowhereAreNamedInTheError) {
  SwitchPlan plan;
  plan.changes.push_back(change("/h/.claude/settings.json", std::nullopt, "{}", "Claude Code"));
  EXPECT_EQ(
      SwitchWriter::errorText(WriteError::linkLoop("/h/.claude/settings.json"), plan),
      "Claude Code's file is a symbolic link that leads round in a loop, so it was not written. Nothing "
      "in it changed.");
  // The text names the folder from the error, where the links lead, and not the path of the
  // change.
  EXPECT_EQ(
      SwitchWriter::errorText(
          WriteError::linkToMissingFolder("/h/.claude/settings.json", "/h/dotfiles/claude"), plan),
      "Claude Code's file is a symbolic link into /h/dotfiles/claude, a folder that does not exist, so it "
      "was not written. Nothing in it changed.");
}

TEST_F(SwitchWriterTest, TorviksOwnFilesAndFoldersAreWrittenThroughTheirLinks) {
  // A parked store, a hide file and the backups folder, each a link whose far end is not made yet.
  fs::create_directories(home.path() / "dotfiles/parked");
  // The parked folder itself is real; only the store file inside it is a link. Its name must come
  // from ParkedStore::fileName, or the writer would use a different file and pass the link by.
  fs::create_directories(parked);
  const fs::path store = parked / ParkedStore::fileName("Cursor");
  fs::create_symlink(home.path() / "dotfiles/parked/cursor.json", store);
  // Only the parent is made, because create_symlink fails when the name backups is already taken.
  fs::create_directories(backups.parent_path());
  fs::create_symlink(home.path() / "dotfiles/backups", backups);
  const fs::path hideFile = home.path() / "filter/docs.json";
  fs::create_directories(hideFile.parent_path());
  fs::create_symlink(home.path() / "dotfiles/docs.json", hideFile);
  home.write("dotfiles/docs.json", "{\"hide\": [\"x\"]}\n");

  const fs::path config = home.write(".cursor/mcp.json", "{\"mcpServers\": {\"docs\": {}}}");
  SwitchPlan plan;
  plan.changes.push_back(change(config, "{\"mcpServers\": {\"docs\": {}}}", "{\"mcpServers\": {}}"));
  // The fields are agent, config file, entry name, raw text and place. A raw text that is present
  // means the entry is to be stored; the empty place is enough here.
  plan.changes.back().parked.push_back({"Cursor", config.string(), "docs", "{}", {}});
  plan.changes.back().emptiesHideFile = hideFile.string();
  const Outcome outcome = SwitchWriter::apply(plan, backups, parked, now);
  ASSERT_FALSE(outcome.error);

  EXPECT_TRUE(fs::is_symlink(store));
  // Reading through the link finds the entry, so the store was written to
  // dotfiles/parked/cursor.json and the link still leads there.
  EXPECT_EQ(ParkedStore::entries("Cursor", config.string(), parked).at("docs"), "{}");
  EXPECT_TRUE(fs::is_symlink(backups));
  // The far folder did not exist before the run, so it was made on the way, and the backup landed
  // there.
  EXPECT_EQ(names(home.path() / "dotfiles/backups"),
            std::vector<std::string>{SwitchWriter::backupName(config, "Cursor", now)});
  EXPECT_TRUE(fs::is_symlink(hideFile));
  // This shows just that the text behind the link was replaced; the exact form of an emptied hide
  // file is checked in EmptiesTheHideFileOnlyAfterTheChangeWasWritten.
  EXPECT_NE(contents(home.path() / "dotfiles/docs.json"), "{\"hide\": [\"x\"]}\n");
}

TEST_F(SwitchWriterTest, OwnFilesKeepNoBackup) {
  const fs::path file = home.write(".local/share/torvik/parked/cursor.json", "{}");
  SwitchChange own = change(file, "{}", "{\"file\": \"\"}");
  // The flag is what prevents the backup: the same replacement without it would leave one.
  own.ownFile = true;
  ASSERT_TRUE(SwitchWriter::write(own, backups, now));
  EXPECT_EQ(contents(file), "{\"file\": \"\"}");
  EXPECT_FALSE(fs::exists(backups));
}

TEST_F(SwitchWriterTest, FailsWithoutTouchingTheFileWhenNoBackupCanBeMade) {
  const fs::path file = home.write("c/mcp.json", "old");
  // A regular file takes the place of the parent, so the backups folder cannot be made below it.
  // The backup has to exist before the file is replaced, so its failure must end the write.
  home.write("blocked", "a file where the backups folder should be");
  const auto result =
      SwitchWriter::write(change(file, "old", "new"), home.path() / "blocked" / "backups", now);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), WriteError::failed(file.string()));
  EXPECT_EQ(contents(file), "old");
  // Nor may a temporary file remain beside the target after the failure.
  EXPECT_EQ(names(file.parent_path()), std::vector<std::string>{"mcp.json"});
}

TEST_F(SwitchWriterTest, AChangeMadeWhileWritingIsNotOverwritten) {
  const fs::path file = home.write("c/mcp.json", "planned");
  const auto result =
      SwitchWriter::write(change(file, "planned", "ours"), backups, now, [&](SwitchWriter::Step step) {
        if (step == SwitchWriter::Step::leftoversRemoved) {
          home.write("c/mcp.json", "the agent's own edit");
        }
      });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), WriteError::fileChanged(file.string()));
  EXPECT_EQ(contents(file), "the agent's own edit");
  // The new text, had it already been written to a temporary file, must be cleaned up when the
  // write is refused.
  EXPECT_EQ(names(file.parent_path()), std::vector<std::string>{"mcp.json"});
}

TEST_F(SwitchWriterTest, APlanStopsAtTheFirstFailure) {
  const fs::path a = home.write("a.json", "a");
  const fs::path b = home.write("b.json", "b");
  const fs::path c = home.write("c.json", "c");
  SwitchPlan plan;
  // The middle change fails because its before is wrong. The third would succeed by itself, so an
  // unchanged c.json shows that it was not tried.
  plan.changes = {change(a, "a", "A"), change(b, "not b", "B"), change(c, "c", "C")};
  // An outcome holds the paths written so far and the error that stopped the plan, so a is listed
  // although the plan failed.
  EXPECT_EQ(SwitchWriter::apply(plan, backups, parked, now),
            (Outcome{{a.string()}, WriteError::fileChanged(b.string())}));
  EXPECT_EQ(contents(a), "A");
  EXPECT_EQ(contents(b), "b");
  EXPECT_EQ(contents(c), "c");
}

TEST(SwitchWriterText, ErrorsNameTheFirstAgentOfTheFailedChange) {
  SwitchPlan plan;
  plan.changes = {change("/a.json", "a", "A", "Cursor"), change("/b.json", "b", "B", "VS Code")};
  // The second agent shares the file but must not appear in the text: a change is spoken of by its
  // first agent.
  plan.changes[1].agents.push_back("Claude Code");
  EXPECT_EQ(SwitchWriter::errorText(WriteError::fileChanged("/b.json"), plan),
            "VS Code's file changed while this was open, so it was not written. Look again and confirm.");
  EXPECT_EQ(SwitchWriter::errorText(WriteError::failed("/a.json"), plan),
            "Cursor's file could not be written. Nothing in it changed.");
  // The three store errors carry the store's path besides the path of the change. The last two
  // also carry what is in the way: the other config file, or the name of the entry.
  EXPECT_EQ(SwitchWriter::errorText(WriteError::storeUnreadable("/a.json", "/p/cursor.json"), plan),
            "Cursor's file was not written: torvik's record of the servers it turned off there, "
            "/p/cursor.json, cannot be read. Nothing in it changed.");
  EXPECT_EQ(
      SwitchWriter::errorText(WriteError::storeOfOtherFile("/a.json", "/p/cursor.json", "/old/mcp.json"),
                              plan),
      "Cursor's file was not written: torvik's record of the servers it turned off there, /p/cursor.json, "
      "holds servers turned off in /old/mcp.json. Nothing in it changed.");
  EXPECT_EQ(
      SwitchWriter::errorText(WriteError::storeKeepsAnother("/a.json", "/p/cursor.json", "docs"), plan),
      "Cursor's file was not written: torvik's record of the servers it turned off there, /p/cursor.json, "
      "already keeps another docs, which this change would lose. Nothing in it changed.");
}

TEST_F(SwitchWriterTest, APartlyWrittenPlanSaysWhichFilesChangedAndWhichDidNot) {
  const fs::path a = home.write(".cursor/mcp.json", "a");
  const fs::path b = home.write(".codeium/windsurf/mcp_config.json", "b");
  const fs::path c = home.write(".codex/config.toml", "c");
  SwitchPlan plan;
  // The wrong before for Windsurf puts the failure in the middle, which gives one file in the
  // changed group and two in the unchanged one. The failed file itself is listed among the
  // unchanged.
  plan.changes = {change(a, "a", "A", "Cursor"), change(b, "not b", "B", "Windsurf"),
                  change(c, "c", "C", "Codex")};
  const Outcome outcome = SwitchWriter::apply(plan, backups, parked, now);
  // Nothing is rolled back: the first file stays changed, and the text says so.
  EXPECT_EQ(contents(a), "A");
  // Paths under the given home are shortened to start with ~, and the last two names of a list are
  // joined with "and".
  EXPECT_EQ(
      SwitchWriter::outcomeText(outcome, plan, home.path().string()),
      "Windsurf's file changed while this was open, so it was not written. Look again and confirm. Already "
      "changed: Cursor (~/.cursor/mcp.json). Not changed: Windsurf (~/.codeium/windsurf/mcp_config.json) and "
      "Codex (~/.codex/config.toml).");

  // The first change is already on disk and its before no longer fits, so it leaves the plan. Now
  // the failure comes first and nothing was written, and one short sentence replaces both lists.
  plan.changes.erase(plan.changes.begin());
  EXPECT_EQ(
      SwitchWriter::outcomeText(SwitchWriter::apply(plan, backups, parked, now), plan, home.path().string()),
      "Windsurf's file changed while this was open, so it was not written. Look again and confirm. No other "
      "file changed either.");
  // With a single change left there are no other files to speak of, so the text is the error
  // alone.
  plan.changes.pop_back();
  EXPECT_EQ(
      SwitchWriter::outcomeText(SwitchWriter::apply(plan, backups, parked, now), plan, home.path().string()),
      "Windsurf's file changed while this was open, so it was not written. Look again and confirm.");
  // An outcome without an error gives no text, even when files were written.
  EXPECT_EQ(SwitchWriter::outcomeText(Outcome{{a.string()}, std::nullopt}, plan, home.path().string()), "");
}

TEST_F(SwitchWriterTest, AnEmptyPlanStillPrunesTheBackups) {
  // The counter runs from 10 to 70, always two digits, so text order equals number order. The
  // values past 59 are not real seconds, but names are only sorted here. With 61 files, one is
  // over the limit of sixty.
  for (int i = 0; i < 61; ++i) {
    home.write(".local/share/torvik/backups/20260101-0000" + std::to_string(10 + i) + "-x-y.json", "x");
  }
  // No change is there to write, so the outcome is empty, and pruning still has to happen.
  EXPECT_EQ(SwitchWriter::apply(SwitchPlan{}, backups, parked, now), Outcome{});
  EXPECT_EQ(names(backups).size(), 60u);
  EXPECT_FALSE(fs::exists(backups / "20260101-000010-x-y.json"));
}

TEST_F(SwitchWriterTest, EmptiesTheHideFileOnlyAfterTheChangeWasWritten) {
  const fs::path file = home.write("a.json", "a");
  const fs::path hide = home.write(".local/share/torvik/filter/cursor--x.json", "{\"hide\": [\"t\"]}");
  SwitchPlan plan;
  plan.changes = {change(file, "a", "A")};
  plan.changes[0].emptiesHideFile = hide.string();
  EXPECT_EQ(SwitchWriter::apply(plan, backups, parked, now), (Outcome{{file.string()}, std::nullopt}));
  // The hide file is rewritten whole in this fixed layout, not edited in place.
  EXPECT_EQ(contents(hide), "{\n  \"hide\": []\n}\n");
  EXPECT_EQ(modeOf(hide), 0600u);

  // A hide file that cannot be written does not fail the change.
  plan.changes = {change(file, "A", "B")};
  // The folder for this hide file does not exist, so emptying it fails. The outcome is
  // nevertheless the same as for a success, because the change itself is on disk by then.
  plan.changes[0].emptiesHideFile = (home.path() / "missing/folder/h.json").string();
  EXPECT_EQ(SwitchWriter::apply(plan, backups, parked, now), (Outcome{{file.string()}, std::nullopt}));
  EXPECT_EQ(contents(file), "B");
}

// The raw text decides the direction: with a value the entry is put into the store, with none it
// is taken out. The place is always {"a", none}, which matters where a test compares places.
ParkedEdit parkedEdit(const fs::path& config, std::string name, std::optional<std::string> raw) {
  return ParkedEdit{"Cursor", config.string(), std::move(name), std::move(raw), {"a", std::nullopt}};
}

TEST_F(SwitchWriterTest, StoresParkedEntriesBeforeTheFileAndTakesThemOutAfterIt) {
  const fs::path file = home.write(".cursor/mcp.json", "with docs");
  SwitchPlan off;
  off.changes = {change(file, "with docs", "without docs")};
  off.changes[0].parked = {parkedEdit(file, "docs", "{\"command\": \"x\"}")};
  // Stays empty if the hook never sees the renamed step, and then the comparison below fails
  // instead of passing by accident.
  std::optional<std::map<std::string, std::string>> storedWhenWritten;
  const auto hook = [&](SwitchWriter::Step step) {
    // By this step the new text is in the file, so an entry found in the store now was saved
    // before the file lost it. In the opposite order, a run cut short in between would lose the
    // entry.
    if (step == SwitchWriter::Step::renamed) {
      storedWhenWritten = ParkedStore::entries("Cursor", file.string(), parked);
    }
  };
  EXPECT_EQ(SwitchWriter::apply(off, backups, parked, now, hook), (Outcome{{file.string()}, std::nullopt}));
  const std::map<std::string, std::string> docs{{"docs", "{\"command\": \"x\"}"}};
  EXPECT_EQ(storedWhenWritten, docs);

  SwitchPlan on;
  on.changes = {change(file, "without docs", "with docs")};
  // No raw text means the entry goes back to the file, so the store must drop it once the change
  // is written.
  on.changes[0].parked = {parkedEdit(file, "docs", std::nullopt)};
  EXPECT_EQ(SwitchWriter::apply(on, backups, parked, now), (Outcome{{file.string()}, std::nullopt}));
  EXPECT_TRUE(ParkedStore::entries("Cursor", file.string(), parked).empty());
}

// A switch run as root (under sudo) writes the user's files: each stays the user's, with its group
// and mode, and so do the backup of it, the parked store and every folder made for them.
TEST_F(SwitchWriterTest, ASwitchRunAsRootLeavesTheUsersFilesTheirs) {
  // Changing the owner of a file to another user needs root, so the test is skipped for other
  // users.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root writes another user's files";
  }
  constexpr uid_t kUser = 65534;
  constexpr gid_t kGroup = 65534;
  const fs::path file = home.write(".cursor/mcp.json", "with docs");
  fs::create_directories(home.path() / ".local/share");
  // All of this was made by root. Handing it to the user gives the folders that the run makes
  // below .local/share a parent that belongs to the user.
  for (const fs::path& path :
       {home.path(), home.path() / ".cursor", file, home.path() / ".local", home.path() / ".local/share"}) {
    ASSERT_EQ(::chown(path.c_str(), kUser, kGroup), 0) << path;
  }
  // Mode 0640 differs from the 0600 of a new file, so the later checks can tell a kept mode from a
  // default one.
  fs::permissions(file, fs::perms(0640));
  // Follows links and returns "uid:gid", so that one comparison covers both and a mismatch prints
  // the two numbers.
  const auto owner = [](const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid);
  };
  const std::string user = std::to_string(kUser) + ":" + std::to_string(kGroup);

  SwitchPlan off;
  off.changes = {change(file, "with docs", "without docs")};
  off.changes[0].parked = {parkedEdit(file, "docs", "{\"command\": \"x\"}")};
  ASSERT_EQ(SwitchWriter::apply(off, backups, parked, now), (Outcome{{file.string()}, std::nullopt}));
  EXPECT_EQ(contents(file), "without docs");
  EXPECT_EQ(owner(file), user);
  EXPECT_EQ(modeOf(file), 0640u);
  const auto saved = names(backups);
  ASSERT_EQ(saved.size(), 1u);
  // None of these existed before the run. Without a change of owner they would belong to root, and
  // the user could not open the 0700 folders later.
  for (const fs::path& made : {home.paths().dataDir(), backups, backups / saved[0], parked,
                               parked / ParkedStore::fileName("Cursor")}) {
    EXPECT_EQ(owner(made), user) << made;
  }

  // The store replaced on the way back, and a file made anew in a folder of the user's.
  SwitchPlan on;
  // The first change replaces a file and the second makes one. A new file has no old owner to
  // copy, so it has to take the one of its folder.
  on.changes = {change(file, "without docs", "with docs"),
                change(home.path() / ".cursor/new.json", std::nullopt, "{}")};
  on.changes[0].parked = {parkedEdit(file, "docs", std::nullopt)};
  ASSERT_EQ(SwitchWriter::apply(on, backups, parked, now),
            (Outcome{{file.string(), (home.path() / ".cursor/new.json").string()}, std::nullopt}));
  for (const fs::path& written :
       {file, parked / ParkedStore::fileName("Cursor"), home.path() / ".cursor/new.json"}) {
    EXPECT_EQ(owner(written), user) << written;
  }
  EXPECT_EQ(modeOf(file), 0640u);
}

TEST_F(SwitchWriterTest, AFailedWriteRestoresTheParkedEntriesItReplacedAndNoneIsStoredOverAnother) {
  const fs::path file = home.write(".cursor/mcp.json", "text");
  // Its place differs from the one parkedEdit gives, so a restored entry can be told from one that
  // was only stored again with the same raw text.
  const ParkedStore::Entry older{"{\"command\": \"older\"}", {std::nullopt, "z"}};
  const auto readBack = [&] { return ParkedStore::read("Cursor", parked).value(); };
  SwitchPlan first;
  first.changes = {change(file, "text", "text without docs")};
  first.changes[0].parked = {ParkedEdit{"Cursor", file.string(), "docs", older.raw, older.place}};
  ASSERT_FALSE(SwitchWriter::apply(first, backups, parked, now).error);

  SwitchPlan plan;
  // The before text is stale, so the file write fails after the entries were stored, which is the
  // case where the store must be put back.
  plan.changes = {change(file, "stale text", "new")};
  // The raw text of docs equals the stored one, so this is not a conflict, but the place is
  // another. "more" is new to the store.
  plan.changes[0].parked = {parkedEdit(file, "docs", older.raw), parkedEdit(file, "more", "{}")};
  EXPECT_EQ(SwitchWriter::apply(plan, backups, parked, now),
            (Outcome{{}, WriteError::fileChanged(file.string())}));
  // Both edits are undone: docs has its old place again and "more" is gone.
  EXPECT_EQ(readBack().servers, (std::map<std::string, ParkedStore::Entry>{{"docs", older}}));
  EXPECT_EQ(readBack().file, file.string());

  // Another server of a name the store keeps is never stored over it, whatever the plan says.
  SwitchPlan replacing;
  replacing.changes = {change(file, "text without docs", "new")};
  // The harmless entry comes before the conflicting one, so the check below also shows that "more"
  // is not left in the store when docs is refused.
  replacing.changes[0].parked = {parkedEdit(file, "more", "{}"),
                                 parkedEdit(file, "docs", "{\"command\": \"newer\"}")};
  EXPECT_EQ(
      SwitchWriter::apply(replacing, backups, parked, now),
      (Outcome{{}, WriteError::storeKeepsAnother(file.string(), (parked / "cursor.json").string(), "docs")}));
  EXPECT_EQ(readBack().servers, (std::map<std::string, ParkedStore::Entry>{{"docs", older}}));
  EXPECT_EQ(home.read(".cursor/mcp.json"), "text without docs");
}

TEST_F(SwitchWriterTest, ClearsOldTemporaryFilesBesideTheParkedStoreAndTheHideFile) {
  // What a run killed while it saved the store or emptied the hide file leaves behind.
  const fs::path leftovers[] = {
      home.write(".local/share/torvik/parked/.cursor.json.torvik-" + UUID::random(), "{\"file\""),
      home.write(".local/share/torvik/filter/.cursor--docs.json.torvik-" + UUID::random(), "{\"hi"),
  };
  const fs::path hide = home.write(".local/share/torvik/filter/cursor--docs.json", "{\"hide\": [\"t\"]}");
  const fs::path file = home.write(".cursor/mcp.json", "with docs");
  // One builder serves both directions: from "with docs" the entry is parked, from the other text
  // it is taken out. The hide file is named both times, so both folders are visited in each run.
  const auto plan = [&](const std::string& before, const std::string& after) {
    SwitchPlan p;
    p.changes = {change(file, before, after)};
    p.changes[0].parked = {
        parkedEdit(file, "docs", before == "with docs" ? std::optional<std::string>("{}") : std::nullopt)};
    p.changes[0].emptiesHideFile = hide.string();
    return p;
  };

  // Younger than a minute: another run may still be writing it.
  ASSERT_FALSE(SwitchWriter::apply(plan("with docs", "without docs"), backups, parked, now).error);
  for (const fs::path& leftover : leftovers) {
    EXPECT_TRUE(fs::exists(leftover)) << leftover;
  }
  // The leftovers were written a moment after the fixture took its time, so 61 seconds leaves some
  // room beyond the one-minute limit. Moving the time forward avoids waiting or changing file
  // times.
  ASSERT_FALSE(
      SwitchWriter::apply(plan("without docs", "with docs"), backups, parked, now + std::chrono::seconds(61))
          .error);
  for (const fs::path& leftover : leftovers) {
    EXPECT_FALSE(fs::exists(leftover)) << leftover;
  }
  // Just the real files remain, so neither run left a temporary file of its own.
  EXPECT_EQ(names(parked), std::vector<std::string>{"cursor.json"});
  EXPECT_EQ(names(hide.parent_path()), std::vector<std::string>{"cursor--docs.json"});
}

TEST_F(SwitchWriterTest, AStoreThatCannotBeReadFailsOnlyTheChangesThatParkAndNamesTheStore) {
  const fs::path file = home.write(".cursor/mcp.json", "text");
  // The JSON breaks off after its first key, so the file exists but cannot be parsed. That differs
  // from a missing store, which is simply created.
  const fs::path store = home.write(".local/share/torvik/parked/cursor.json", "{\"file\": ");
  SwitchPlan park;
  park.changes = {change(file, "text", "new")};
  park.changes[0].parked = {parkedEdit(file, "docs", "{}")};
  // Parking into an unreadable store would mean replacing it, so the change fails before its file
  // is touched. The error names both the file and the store.
  EXPECT_EQ(SwitchWriter::apply(park, backups, parked, now),
            (Outcome{{}, WriteError::storeUnreadable(file.string(), store.string())}));
  EXPECT_EQ(contents(file), "text");
  EXPECT_EQ(contents(store), "{\"file\": "); // never replaced: what it holds may still be read by hand

  // An entry going back needs nothing from the store: the file is written.
  SwitchPlan back;
  back.changes = {change(file, "text", "with docs")};
  // No raw text, so the entry only has to leave the store. Its text is already part of the new
  // file, and nothing would be lost if the store keeps its copy.
  back.changes[0].parked = {{"Cursor", file.string(), "docs", std::nullopt, {}}};
  EXPECT_EQ(SwitchWriter::apply(back, backups, parked, now), (Outcome{{file.string()}, std::nullopt}));
  EXPECT_EQ(contents(file), "with docs");
}

TEST_F(SwitchWriterTest, AStoreOfAnotherFileFailsTheChangeBeforeAnythingIsWritten) {
  const fs::path file = home.write(".cursor/mcp.json", "text");
  const fs::path other = home.write("project/.cursor/mcp.json", "other");
  SwitchPlan elsewhere;
  // This run creates the store for Cursor and ties it to the project file. A store belongs to one
  // agent and records one config file.
  elsewhere.changes = {change(other, "other", "other without x")};
  elsewhere.changes[0].parked = {parkedEdit(other, "x", "{}")};
  ASSERT_FALSE(SwitchWriter::apply(elsewhere, backups, parked, now).error);

  SwitchPlan plan;
  plan.changes = {change(file, "text", "new")};
  // The same agent means the same store file, but the config path is another, so storing docs
  // would mix entries of two files.
  plan.changes[0].parked = {parkedEdit(file, "docs", "{}")};
  // The error carries three paths: the file of the change, the store, and the file whose entries
  // the store holds.
  EXPECT_EQ(SwitchWriter::apply(plan, backups, parked, now),
            (Outcome{{},
                     WriteError::storeOfOtherFile(file.string(), (parked / "cursor.json").string(),
                                                  other.string())}));
  EXPECT_EQ(contents(file), "text");
  // The entry parked for the project file is still there, so the refused change did not take over
  // the store.
  EXPECT_EQ(ParkedStore::entries("Cursor", other.string(), parked).size(), 1u);
}

} // namespace
} // namespace torvik::switch_writer_test
