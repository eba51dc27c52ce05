#include "platform/FileIO.h"

#include "support/TempHome.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik {
namespace {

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
  EXPECT_EQ(modeOf(home.path() / "a"), 0700u);
  ASSERT_FALSE(FileIO::writeAtomically(target, "two"));
  EXPECT_EQ(home.read("a/b/file.json"), "two");
  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.path() / "a/b")) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(FileIO, ReportsWhyAWriteFailed) {
  test::TempHome home;
  home.write("blocker", "a file where a folder should be");
  const auto error = FileIO::writeAtomically(home.path() / "blocker/x.json", "x");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->operation, "create folder");
  EXPECT_NE(error->message().find("blocker"), std::string::npos);
}

TEST(FileIO, ReadsOnlyRegularFilesWithinTheLimit) {
  test::TempHome home;
  const auto file = home.write("f.txt", "12345");
  EXPECT_EQ(FileIO::readRegularFile(file), "12345");
  EXPECT_EQ(FileIO::readRegularFile(file, {.maxBytes = 5}), "12345");
  EXPECT_FALSE(FileIO::readRegularFile(file, {.maxBytes = 4}));
  EXPECT_FALSE(FileIO::readRegularFile(home.path() / "missing"));
  EXPECT_FALSE(FileIO::readRegularFile(home.path()));

  const auto link = home.path() / "link";
  std::filesystem::create_symlink(file, link);
  EXPECT_EQ(FileIO::readRegularFile(link), "12345");
  EXPECT_FALSE(FileIO::readRegularFile(link, {.followLinks = false}));
}

TEST(FileIO, NeverBlocksOnAFifo) {
  test::TempHome home;
  const auto fifo = home.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(FileIO::readRegularFile(fifo));
}

} // namespace
} // namespace torvik
