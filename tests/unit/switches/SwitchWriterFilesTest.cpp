// The switch writer's file steps: the exclusive-create write, backup names, leftovers, pruning.
#include "support/TempHome.h"
#include "switches/SwitchWriter.h"

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::switch_writer_files_test {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a symbolic link would report its own mode. The mask 07777 drops the file type and
// keeps the set-id, sticky and permission bits.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// std::tm counts years from 1900 and months from 0, so March 2026 becomes tm_year 126 and tm_mon
// 2. With tm_isdst at -1, mktime itself works out whether daylight saving time applies on that
// date.
Date localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// Sets access and modification time to the same whole second. The fraction is dropped, so the file
// can come out up to a second older than asked, never younger.
void setModified(const fs::path& path, Date when) {
  const auto seconds = std::chrono::system_clock::to_time_t(when);
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(SwitchWriterFiles, WriteNewCreatesOnlyNewFilesWithTheirMode) {
  test::TempHome home;
  const fs::path folder = home.path() / "f";
  fs::create_directories(folder);
  struct Case {
    const char* name;
    std::string bytes;
    std::uint16_t mode;
  };
  // Each name doubles as the file name, so it must not hold a slash. In the last row 0104755
  // carries the regular-file type bit 0100000; masked with 07777 it leaves 04755.
  for (const Case& c : std::vector<Case>{{"0644", "abc", 0644},
                                         {"0600", "abc", 0600},
                                         {"empty", "", 0640},
                                         {"set-id bits kept, type bits masked", "x", 0104755}}) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / c.name;
    ASSERT_TRUE(SwitchWriter::writeNew(c.bytes, path, c.mode));
    EXPECT_EQ(home.read(fs::relative(path, home.path()).string()), c.bytes);
    EXPECT_EQ(modeOf(path), static_cast<mode_t>(c.mode & 07777));
  }

  // The name is already taken, so the write must fail and leave both the old bytes and the old
  // mode 0640, not the requested 0600.
  const fs::path existing = home.write("f/existing", "old");
  fs::permissions(existing, fs::perms(0640));
  EXPECT_FALSE(SwitchWriter::writeNew("new", existing, 0600));
  EXPECT_EQ(home.read("f/existing"), "old");
  EXPECT_EQ(modeOf(existing), 0640u);

  // A missing parent folder is a failure here: writeNew does not make folders.
  EXPECT_FALSE(SwitchWriter::writeNew("x", home.path() / "missing" / "file", 0600));
  EXPECT_FALSE(fs::exists(home.path() / "missing"));
}

TEST(SwitchWriterFiles, TemporaryNamesAreHiddenAndUnique) {
  const fs::path a = SwitchWriter::temporaryPath("/x/config.json");
  const fs::path b = SwitchWriter::temporaryPath("/x/config.json");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), fs::path("/x"));
  const std::string name = a.filename().string();
  // The fixed prefix is 20 characters long, and 36 is the length of a UUID written with its
  // hyphens.
  ASSERT_EQ(name.size(), std::string(".config.json.torvik-").size() + 36);
  EXPECT_EQ(name.substr(0, 20), ".config.json.torvik-");
}

TEST(SwitchWriterFiles, BackupNamesHoldTheLocalStampTheAgentWordsAndTheFileName) {
  const Date when = localTime(2026, 3, 2, 9, 5, 3);
  struct Case {
    const char* agent;
    const char* expected;
  };
  // Letters are lowered, each run of other characters becomes one hyphen, and hyphens at either
  // end go: " --Kimi  Code!" gives kimi-code. An empty agent leaves its two separators side by
  // side. Of the path, just the last part is used.
  for (const Case& c : std::vector<Case>{{"VS Code", "20260302-090503-vs-code-settings.json"},
                                         {"Claude Desktop", "20260302-090503-claude-desktop-settings.json"},
                                         {"Hermes \u00b7 work", "20260302-090503-hermes-work-settings.json"},
                                         {" --Kimi  Code!", "20260302-090503-kimi-code-settings.json"},
                                         {"", "20260302-090503--settings.json"}}) {
    SCOPED_TRACE(c.agent);
    EXPECT_EQ(SwitchWriter::backupName("/home/u/.config/Code/User/settings.json", c.agent, when), c.expected);
  }
}

TEST(SwitchWriterFiles, RemovesOnlyTheTargetsOwnTemporaryFilesOnceAMinuteOld) {
  test::TempHome home;
  const Date now = std::chrono::system_clock::now();
  const fs::path target = home.write("c/config.json", "{}");
  const std::string uuid = "0F2B9C3E-1A2B-4C3D-8E9F-A0B1C2D3E4F5";
  struct Case {
    std::string name;
    std::chrono::seconds age;
    bool stays;
  };
  // The limit is inclusive: at exactly 60 seconds a file goes, at 30 it stays. UUIDs match in
  // either letter case. The last two rows are old enough but stay, one for lacking a UUID and one
  // for belonging to another target.
  const std::vector<Case> cases = {
      {".config.json.torvik-" + uuid, std::chrono::seconds(30), true},
      {".config.json.torvik-" + std::string("0f2b9c3e-1a2b-4c3d-8e9f-a0b1c2d3e4f6"), std::chrono::seconds(60),
       false},
      {".config.json.torvik-" + std::string("AAAAAAAA-1A2B-4C3D-8E9F-A0B1C2D3E4F5"),
       std::chrono::seconds(3600), false},
      {".config.json.torvik-not-a-uuid", std::chrono::seconds(3600), true},
      {".other.json.torvik-" + uuid, std::chrono::seconds(3600), true},
  };
  for (const Case& c : cases) {
    setModified(home.write("c/" + c.name, "x"), now - c.age);
  }
  SwitchWriter::removeLeftovers(target, now);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(home.path() / "c" / c.name), c.stays);
  }
  EXPECT_TRUE(fs::exists(target));
  SwitchWriter::removeLeftovers(home.path() / "missing" / "x.json", now); // a folder that is not there
}

TEST(SwitchWriterFiles, PruningKeepsTheSixtyNamesThatSortLast) {
  test::TempHome home;
  const fs::path backups = home.path() / "backups";
  // The day digit is i % 10, so names do not sort in the order they were written. The name that
  // sorts first is 20260100-000010-a-b.json, from i = 0.
  for (int i = 0; i < 60; ++i) {
    home.write("backups/2026010" + std::to_string(i % 10) + "-0000" + std::to_string(10 + i) + "-a-b.json",
               "x");
  }
  SwitchWriter::prune(backups);
  EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 60);
  // A dot sorts before the digits, so the hidden leftover is the one that goes, and the sixty
  // backups stay.
  home.write("backups/.leftover.torvik-x", "x");
  SwitchWriter::prune(backups);
  EXPECT_FALSE(fs::exists(backups / ".leftover.torvik-x"));
  EXPECT_EQ(std::distance(fs::directory_iterator(backups), fs::directory_iterator()), 60);
  // Two more names make 62, so two must go: the one starting with zeros and, next in order, the
  // one from i = 0. Age plays no part, since the zeros file is among the newest.
  home.write("backups/00000000-000000-first", "x");
  home.write("backups/99999999-999999-last", "x");
  SwitchWriter::prune(backups);
  EXPECT_FALSE(fs::exists(backups / "00000000-000000-first"));
  EXPECT_TRUE(fs::exists(backups / "99999999-999999-last"));
  EXPECT_FALSE(fs::exists(backups / "20260100-000010-a-b.json"));
  // A folder that does not exist must be passed over without an exception.
  SwitchWriter::prune(home.path() / "none");
}

} // namespace
} // namespace torvik::switch_writer_files_test
