#include "platform/FileIO.h"

#include "support/TempHome.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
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

TEST(FileIO, ReadsOnlyRegularFilesWithinTheLimitAndSaysWhyNot) {
  test::TempHome home;
  const auto file = home.write("f.txt", "12345");
  const auto link = home.path() / "link";
  std::filesystem::create_symlink(file, link);
  const auto fifo = home.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); // never blocks the read
  struct Case {
    const char* name;
    std::filesystem::path path;
    FileIO::ReadOptions options;
    std::optional<std::string> content;
    int errorNumber;
    const char* description;
  };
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
} // namespace torvik
