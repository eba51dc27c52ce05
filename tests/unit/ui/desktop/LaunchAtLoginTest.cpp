/*
 * Drives the autostart entry through its whole life inside a temporary home: absent, written, left
 * alone, stale, replaced and removed. The tests change state with setEnabled and read it back
 * twice, through status and straight from the disk, so a wrong report and a wrong file both show
 * up. A result that tests false means success, because setEnabled hands back an error only on
 * failure. The quoting of the Exec line is checked apart, on the text from desktopEntry, without
 * touching the disk.
 */
#include "ui/desktop/LaunchAtLogin.h"

#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::launch_at_login_test {
namespace {

using test::TempHome;

// Gives 0 when stat fails, so a comparison of two results means something only while the file is
// known to exist.
ino_t inodeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(LaunchAtLogin, TurningOnWritesTheEntryOnceAndOffRemovesIt) {
  TempHome home;
  const Paths paths = home.paths();
  const std::filesystem::path app = "/opt/torvik/bin/torvik";
  const auto entry = LaunchAtLogin::entryPath(paths);
  EXPECT_EQ(entry, home.path() / ".config/autostart/torvik.desktop");
  EXPECT_EQ(LaunchAtLogin::status(paths, app), LaunchAtLogin::Status::notRegistered);

  EXPECT_FALSE(LaunchAtLogin::setEnabled(true, paths, app));
  EXPECT_EQ(LaunchAtLogin::status(paths, app), LaunchAtLogin::Status::enabled);
  // The newlines on both sides pin the complete line: a longer command or trailing arguments would
  // not match.
  EXPECT_NE(home.read(".config/autostart/torvik.desktop").find("\nExec=\"/opt/torvik/bin/torvik\"\n"),
            std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(entry.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: read and
  // write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Already on: nothing is written again.
  const ino_t written = inodeOf(entry);
  EXPECT_FALSE(LaunchAtLogin::setEnabled(true, paths, app));
  EXPECT_EQ(inodeOf(entry), written);

  EXPECT_FALSE(LaunchAtLogin::setEnabled(false, paths, app));
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_FALSE(LaunchAtLogin::setEnabled(false, paths, app)) << "off when off is no error";
}

// With XDG_CONFIG_HOME set, the desktop reads autostart entries there and nowhere else: an entry
// in ~/.config/autostart would be reported on and never started.
TEST(LaunchAtLogin, TheEntryGoesWhereTheDesktopLooksWithTheConfigHomeSet) {
  TempHome home;
  const Paths paths(home.path(), (home.path() / "xdg-config").string());
  const std::filesystem::path app = "/opt/torvik/bin/torvik";
  EXPECT_EQ(LaunchAtLogin::entryPath(paths), home.path() / "xdg-config/autostart/torvik.desktop");
  EXPECT_FALSE(LaunchAtLogin::setEnabled(true, paths, app));
  EXPECT_EQ(LaunchAtLogin::status(paths, app), LaunchAtLogin::Status::enabled);
  EXPECT_TRUE(std::filesystem::exists(home.path() / "xdg-config/autostart/torvik.desktop"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / ".config")) << "nothing where the desktop does not look";
  EXPECT_FALSE(LaunchAtLogin::setEnabled(false, paths, app));
  EXPECT_EQ(LaunchAtLogin::status(paths, app), LaunchAtLogin::Status::notRegistered);
}

TEST(LaunchAtLogin, AnEntryForAnotherPlaceIsReplacedWhenTurnedOn) {
  TempHome home;
  const Paths paths = home.paths();
  // An entry is present but its Exec names another program, so the status is stale rather than
  // notRegistered.
  home.write(".config/autostart/torvik.desktop", "[Desktop Entry]\nExec=/old/place/torvik\n");
  EXPECT_EQ(LaunchAtLogin::status(paths, "/new/torvik"), LaunchAtLogin::Status::stale);
  EXPECT_FALSE(LaunchAtLogin::setEnabled(true, paths, "/new/torvik"));
  EXPECT_EQ(LaunchAtLogin::status(paths, "/new/torvik"), LaunchAtLogin::Status::enabled);
}

TEST(LaunchAtLogin, QuotesThePathSoTheDesktopStartsExactlyThatFile) {
  struct Case {
    const char* path;
    const char* exec;
  };
  // Two layers of escaping meet in the file: the quoted argument escapes the character with a
  // backslash, then the string value doubles that backslash. So $ comes out as two backslashes and
  // $, and one backslash in the path becomes four. The literals here double them once more for
  // C++. A percent sign is doubled instead, since %f alone would be a field code.
  const Case cases[] = {
      {"/home/a b/torvik", "Exec=\"/home/a b/torvik\""},
      {"/x/$HOME/t", "Exec=\"/x/\\\\$HOME/t\""},
      {"/x/`id`/t", "Exec=\"/x/\\\\`id\\\\`/t\""},
      {"/x/q\"t", "Exec=\"/x/q\\\\\"t\""},
      {"/x/b\\s", "Exec=\"/x/b\\\\\\\\s\""},
      {"/x/100%f", "Exec=\"/x/100%%f\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto entry = LaunchAtLogin::desktopEntry(c.path);
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->find(std::string("\n") + c.exec + "\n"), std::string::npos) << *entry;
  }
  // No entry is made for a path that is not absolute, nor for one whose newline would break the
  // Exec line in two.
  EXPECT_FALSE(LaunchAtLogin::desktopEntry("relative/torvik"));
  EXPECT_FALSE(LaunchAtLogin::desktopEntry("/x/new\nline"));
}

TEST(LaunchAtLogin, ReportsAFolderThatCannotBeCreated) {
  TempHome home;
  // A regular file in the place of .config makes creating .config/autostart fail whatever rights
  // the test runs with.
  home.write(".config", "a file where the folder should be");
  const auto error = LaunchAtLogin::setEnabled(true, home.paths(), "/opt/torvik");
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->message().empty());
}

} // namespace
} // namespace torvik::launch_at_login_test
