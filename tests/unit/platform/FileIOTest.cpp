/*
 * Checks the file helpers against real files in a temporary home: atomic writes, moving a file to
 * a free name, bounded reads, and folders kept private. The write and folder helpers return an
 * error or nothing, so a false result means success. Much of the checking concerns what must stay
 * untouched, such as files that belong to another write, names already taken, and folders reached
 * through a link.
 */
#include "platform/FileIO.h"

#include "support/TempHome.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::file_io_test {
namespace {

// Follows links and keeps the set-id and sticky bits along with the permissions.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(FileIO, WritesAtomicallyWithPrivateModesAndCreatesFolders) {
  test::TempHome home;
  const auto target = home.path() / "a/b/file.json";
  ASSERT_FALSE(FileIO::writeAtomically(target, "one"));
  EXPECT_EQ(home.read("a/b/file.json"), "one");
  EXPECT_EQ(modeOf(target), 0600u);
  // Folders made on the way to the target are private as well, not just the file.
  EXPECT_EQ(modeOf(home.path() / "a"), 0700u);
  ASSERT_FALSE(FileIO::writeAtomically(target, "two"));
  EXPECT_EQ(home.read("a/b/file.json"), "two");
  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.path() / "a/b")) {
    ++entries;
  }
  // An atomic write goes through a temporary file in the same folder, so a forgotten one would be
  // counted here.
  EXPECT_EQ(entries, 1);
}

TEST(FileIO, AWriteClearsTheTemporaryFilesThatKilledWritesLeftOnceTheyAreAMinuteOld) {
  test::TempHome home;
  const auto folder = home.path() / "data";
  // Left by writes killed midway: one long ago, one that may still be under way elsewhere.
  home.write("data/.status.json.tmp-abcdefghij", "old");
  home.write("data/.status.json.tmp-0123456789", "young");
  // Not ours to delete: another file's temporary, and names that only look alike.
  home.write("data/.usage.json.tmp-abcdefghij", "other");
  home.write("data/.status.json.tmp-short", "mine?");
  // The access time is left alone and the modification time is set two minutes back, well past the
  // limit of one minute. The file with the digits in its name is not touched below and so stays
  // young.
  const timespec longAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
  for (const char* name :
       {".status.json.tmp-abcdefghij", ".usage.json.tmp-abcdefghij", ".status.json.tmp-short"}) {
    // The files with another name or a short suffix are aged too, so that their survival can only
    // be due to their names and not to their age.
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), longAgo, 0), 0);
  }
  // The cleanup happens as part of an ordinary write, and covers the temporary files of the file
  // being written.
  ASSERT_FALSE(FileIO::writeAtomically(folder / "status.json", "{}"));
  EXPECT_FALSE(std::filesystem::exists(folder / ".status.json.tmp-abcdefghij"));
  EXPECT_TRUE(std::filesystem::exists(folder / ".status.json.tmp-0123456789"));
  EXPECT_TRUE(std::filesystem::exists(folder / ".usage.json.tmp-abcdefghij"));
  EXPECT_TRUE(std::filesystem::exists(folder / ".status.json.tmp-short"));
  EXPECT_EQ(home.read("data/status.json"), "{}");
}

TEST(FileIO, ReportsWhyAWriteFailed) {
  test::TempHome home;
  home.write("blocker", "a file where a folder should be");
  const auto error = FileIO::writeAtomically(home.path() / "blocker/x.json", "x");
  ASSERT_TRUE(error);
  // The parent of the target is a regular file, so the write already stops at making the folder,
  // and the error names that step.
  EXPECT_EQ(error->operation, "create folder");
  EXPECT_NE(error->message().find("blocker"), std::string::npos);
}

TEST(FileIO, RenamesToTheNextFreeNumberedNameWithoutReplacingAnything) {
  test::TempHome home;
  home.write("kept/a.json", "first");
  home.write("kept/a-2.json", "second");
  home.write("kept/notes", "old notes");
  home.write("new.json", "third");
  home.write("new notes", "new notes");
  const auto kept = home.path() / "kept";

  // Both "a.json" and "a-2.json" are taken, so the number goes up to 3. It stands before the
  // extension, which keeps the file type readable.
  EXPECT_EQ(FileIO::renameToFreeName(home.path() / "new.json", kept, "a.json"), kept / "a-3.json");
  // Without an extension the number goes at the end.
  EXPECT_EQ(FileIO::renameToFreeName(home.path() / "new notes", kept, "notes"), kept / "notes-2");
  EXPECT_EQ(home.read("kept/a.json"), "first");
  EXPECT_EQ(home.read("kept/a-2.json"), "second");
  EXPECT_EQ(home.read("kept/a-3.json"), "third");
  EXPECT_EQ(home.read("kept/notes"), "old notes");
  EXPECT_EQ(home.read("kept/notes-2"), "new notes");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "new.json"));

  // A file that is not there: nothing, and errno says so.
  EXPECT_EQ(FileIO::renameToFreeName(home.path() / "gone.json", kept, "b.json"), std::nullopt);
  EXPECT_EQ(errno, ENOENT);
}

TEST(FileIO, ReadsOnlyRegularFilesWithinTheLimitAndSaysWhyNot) {
  test::TempHome home;
  const auto file = home.write("f.txt", "12345");
  const auto link = home.path() / "link";
  std::filesystem::create_symlink(file, link);
  const auto fifo = home.path() / "pipe";
  // Opening a FIFO that has no writer normally waits for one, so a read that did not guard against
  // this would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); // never blocks the read
  struct Case {
    const char* name;
    std::filesystem::path path;
    FileIO::ReadOptions options;
    std::optional<std::string> content;
    // Zero where the refusal does not come from a system error, as with the FIFO.
    int errorNumber;
    // An empty text in a failing case means that the description is not compared.
    const char* description;
  };
  // The limit itself is allowed: 5 bytes pass with a limit of 5 and fail with a limit of 4.
  const Case cases[] = {
      {"a file", file, {}, "12345", 0, ""},
      {"exactly at the limit", file, {.maxBytes = 5}, "12345", 0, ""},
      {"over the limit", file, {.maxBytes = 4}, std::nullopt, EFBIG, "File too large"},
      {"missing", home.path() / "missing", {}, std::nullopt, ENOENT, "No such file or directory"},
      {"a folder", home.path(), {}, std::nullopt, EISDIR, "Is a directory"},
      {"a link followed", link, {}, "12345", 0, ""},
      {"a link refused", link, {.followLinks = false}, std::nullopt, ELOOP, ""},
      {"a FIFO", fifo, {}, std::nullopt, 0, "Not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = FileIO::readRegularFile(c.path, c.options);
    ASSERT_EQ(read.has_value(), c.content.has_value());
    if (read) {
      EXPECT_EQ(*read, *c.content);
      continue;
    }
    EXPECT_EQ(read.error().errorNumber, c.errorNumber);
    if (*c.description != '\0') {
      EXPECT_EQ(read.error().description(), c.description);
    }
  }
}

} // namespace
} // namespace torvik::file_io_test

namespace torvik::file_io_test {
namespace {

// Does not follow links, so a path that is a link would report the link's own mode. A path that
// cannot be examined fails the test.
mode_t modeAt(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(FileIO, PrivateFolderChangesOnlyAFolderOfOurOwn) {
  test::TempHome home;
  namespace fs = std::filesystem;
  const fs::path open = home.path() / "open";
  fs::create_directories(open);
  ::chmod(open.c_str(), 0755);
  // A folder that already exists and is open to others is narrowed to its owner.
  EXPECT_FALSE(FileIO::ensurePrivateDirectory(open));
  EXPECT_EQ(modeAt(open), 0700u);

  const fs::path made = home.path() / "a/b/c";
  EXPECT_FALSE(FileIO::ensurePrivateDirectory(made, FileIO::LinkPolicy::refuse));
  EXPECT_EQ(modeAt(made), 0700u);

  const fs::path shared = home.path() / "shared";
  // The mode is set separately because the one given at creation depends on the umask. The result
  // is a folder that everyone may write to, with the sticky bit set.
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 01777);
  const fs::path link = home.path() / "link";
  fs::create_directory_symlink(shared, link);
  const auto refused = FileIO::ensurePrivateDirectory(link, FileIO::LinkPolicy::refuse);
  ASSERT_TRUE(refused.has_value());
  // Refusing the link must come before any change of mode, or the shared folder behind it would
  // have been closed to its other users.
  EXPECT_EQ(modeAt(shared), 01777u);

  const fs::path file = home.write("file", "x");
  ::chmod(file.c_str(), 0600);
  // The folder mode 0700 applied to a file would make it executable, so a path that is not a
  // folder is refused unchanged.
  EXPECT_TRUE(FileIO::ensurePrivateDirectory(file).has_value());
  EXPECT_EQ(modeAt(file), 0600u) << "a file gains no execute bits";

  // Giving a folder to another user takes root rights, so this part is skipped in an ordinary run.
  if (::geteuid() == 0) {
    // Followed or not, a folder of another user is refused and left as it is.
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(FileIO::ensurePrivateDirectory(link).has_value());
    EXPECT_TRUE(FileIO::ensurePrivateDirectory(shared).has_value());
    EXPECT_EQ(modeAt(shared), 01777u);
  }
}

} // namespace
} // namespace torvik::file_io_test
