/*
 * Checks the text of a desktop autostart entry and the life of its file on disk. The steps of the
 * file test build on each other: each relies on what the one before left in the temporary home.
 */
#include "platform/AutostartEntry.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::autostart_entry_test {
namespace {

using test::TempHome;

TEST(AutostartEntry, QuotesTheExecutableAndEachArgument) {
  const auto text = AutostartEntry::text({"n", "c", "/home/a b/bin/w", {"--x", "$HOME", "100%"}});
  ASSERT_TRUE(text);
  // The dollar sign gets two backslashes because the desktop entry format unescapes a string once
  // before the quoting rules of Exec apply. The percent sign is doubled because a single one
  // starts a field code there.
  EXPECT_EQ(*text, "[Desktop Entry]\nType=Application\nName=n\nComment=c\n"
                   "Exec=\"/home/a b/bin/w\" \"--x\" \"\\\\$HOME\" \"100%%\"\n"
                   "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_FALSE(AutostartEntry::text({"n", "c", "relative/w", {}}));
  EXPECT_FALSE(AutostartEntry::text({"n", "c", "/bin/w", {"two\nlines"}}));
  // A line break let through here would add a second Exec key to the entry.
  EXPECT_FALSE(AutostartEntry::text({"n\nExec=/bin/sh", "c", "/bin/w", {}}));
  EXPECT_FALSE(AutostartEntry::text({"n", "c\r", "/bin/w", {}}));
}

TEST(AutostartEntry, InstallsOnceReplacesAnotherAndRemoves) {
  TempHome home;
  const auto path = home.path() / ".config/autostart/w.desktop";
  EXPECT_EQ(AutostartEntry::status(path, "a"), AutostartEntry::Status::absent);
  EXPECT_FALSE(AutostartEntry::install(path, "a"));
  EXPECT_EQ(AutostartEntry::status(path, "a"), AutostartEntry::Status::current);
  struct stat first {};
  ASSERT_EQ(::stat(path.c_str(), &first), 0);
  EXPECT_EQ(first.st_mode & 0777, 0600u);
  EXPECT_FALSE(AutostartEntry::install(path, "a"));
  struct stat again {};
  ASSERT_EQ(::stat(path.c_str(), &again), 0);
  // The same inode number shows that installing identical text did not put a new file in its
  // place.
  EXPECT_EQ(again.st_ino, first.st_ino) << "not written again";

  EXPECT_EQ(AutostartEntry::status(path, "b"), AutostartEntry::Status::stale);
  EXPECT_FALSE(AutostartEntry::install(path, "b"));
  EXPECT_EQ(home.read(".config/autostart/w.desktop"), "b");

  EXPECT_FALSE(AutostartEntry::remove(path));
  EXPECT_EQ(AutostartEntry::status(path, "b"), AutostartEntry::Status::absent);
  EXPECT_FALSE(AutostartEntry::remove(path)) << "nothing to remove is no error";
}

} // namespace
} // namespace torvik::autostart_entry_test
