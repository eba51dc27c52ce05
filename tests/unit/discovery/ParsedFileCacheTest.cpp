/*
 * Checks a cache that keeps the parsed value of a file, by path and kind, until the file is seen
 * to change. Many tests go through cached(), which hands the cache a CountingParse; its counter
 * tells whether a lookup ran the parse or was served from the cache. A parse that gave nothing is
 * kept like any other result, while a missing or oversized file and a dangling link give nothing
 * without a parse. The last test shares one cache between threads without a lock of its own.
 */
#include "discovery/ParsedFileCache.h"

#include "support/TempHome.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace torvik::parsed_file_cache_test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A parse that reads the file and counts how often it ran.
struct CountingParse {
  std::string path;
  // Points to the test's own counter, which must outlive the lookup. Every copy of the parse
  // counts into the same int, and the const call operator can still raise it.
  int* calls;
  std::optional<std::string> operator()() const {
    ++*calls;
    std::string text = readAll(path);
    // Empty text stands for a parse that finds nothing; the test with the empty file rests on
    // this.
    if (text.empty()) {
      return std::nullopt;
    }
    return text;
  }
};

std::optional<std::string>
cached(ParsedFileCache& cache, const std::string& path, std::string_view kind, int& calls) {
  return cache.value<std::string>(path, kind, CountingParse{path, &calls});
}

// Gives the file a fixed modification time, so a rewrite within one tick can be simulated.
void setModified(const std::string& path, time_t seconds) {
  // The first time is the access time, the second the modification time. A failed assertion leaves
  // only this helper, and the calling test goes on.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ParsedFileCache, UnchangedFileIsParsedOnceAndChangedFileAgain) {
  test::TempHome home;
  ParsedFileCache cache;
  const std::string path = home.write("a.json", "one").string();
  int calls = 0;
  EXPECT_EQ(cached(cache, path, "registry", calls), "one");
  EXPECT_EQ(cached(cache, path, "registry", calls), "one");
  EXPECT_EQ(calls, 1);

  // The new text is longer, 5 bytes after 3, so the change shows even if both writes fall into one
  // clock tick.
  home.write("a.json", "three");
  EXPECT_EQ(cached(cache, path, "registry", calls), "three");
  EXPECT_EQ(calls, 2);
}

TEST(ParsedFileCache, SameSizeSameTickSameInodeRewriteIsNotNoticed) {
  test::TempHome home;
  ParsedFileCache cache;
  const std::string path = home.write("a.json", "aaa").string();
  setModified(path, 1'700'000'000);
  int calls = 0;
  EXPECT_EQ(cached(cache, path, "k", calls), "aaa");
  home.write("a.json", "bbb"); // same inode: written in place
  // The write moved the modification time, so it is put back to the value the cache has seen.
  setModified(path, 1'700'000'000);
  // The old text is the expected answer: with size, time and inode all equal, the cache has
  // nothing to tell the rewrite by.
  EXPECT_EQ(cached(cache, path, "k", calls), "aaa");
  EXPECT_EQ(calls, 1);
}

TEST(ParsedFileCache, NothingIsCachedTooUntilTheFileChanges) {
  test::TempHome home;
  ParsedFileCache cache;
  const std::string path = home.write("empty.json", "").string();
  int calls = 0;
  EXPECT_EQ(cached(cache, path, "k", calls), std::nullopt);
  // The second lookup must not parse again, so the cache has to tell a stored nothing from no
  // entry.
  EXPECT_EQ(cached(cache, path, "k", calls), std::nullopt);
  EXPECT_EQ(calls, 1);
  home.write("empty.json", "now");
  EXPECT_EQ(cached(cache, path, "k", calls), "now");
  EXPECT_EQ(calls, 2);
}

TEST(ParsedFileCache, EachKindIsParsedOnItsOwn) {
  test::TempHome home;
  ParsedFileCache cache;
  const std::string path = home.write("a.json", "x").string();
  int calls = 0;
  cached(cache, path, "registry", calls);
  cached(cache, path, "approvals", calls);
  cached(cache, path, "registry", calls);
  cached(cache, path, "approvals", calls);
  // Four lookups, two parses: the kinds take turns, and neither pushes out the value of the other.
  EXPECT_EQ(calls, 2);
}

TEST(ParsedFileCache, AnotherValueTypeIsAMiss) {
  test::TempHome home;
  ParsedFileCache cache;
  const std::string path = home.write("a.json", "x").string();
  int calls = 0;
  cached(cache, path, "k", calls);
  // Path and kind match, but the stored value is a string and cannot be given out as an int, so
  // the parse runs.
  const auto number = cache.value<int>(path, "k", [&]() -> std::optional<int> {
    ++calls;
    return 7;
  });
  EXPECT_EQ(number, 7);
  EXPECT_EQ(calls, 2);
}

TEST(ParsedFileCache, MissingFileGivesNothingWithoutParsingAndLeavesNoEntry) {
  test::TempHome home;
  ParsedFileCache cache;
  const std::string path = (home.path() / "later.json").string();
  int calls = 0;
  EXPECT_EQ(cached(cache, path, "k", calls), std::nullopt);
  // Unlike an empty file, a missing one does not reach the parse, so the count stays at 0 until
  // the file exists.
  EXPECT_EQ(calls, 0);
  home.write("later.json", "here");
  EXPECT_EQ(cached(cache, path, "k", calls), "here");
  EXPECT_EQ(calls, 1);
}

TEST(ParsedFileCache, FileOverTheLimitIsNeverParsed) {
  test::TempHome home;
  ParsedFileCache cache;
  const std::string path = home.write("huge.json", "").string();
  // One byte over the limit is enough. The count of 0 below shows that the size is checked before
  // anything is parsed.
  fs::resize_file(path, static_cast<std::uintmax_t>(ParsedFileCache::kMaxFileBytes) + 1); // sparse
  int calls = 0;
  EXPECT_EQ(cached(cache, path, "k", calls), std::nullopt);
  EXPECT_EQ(calls, 0);
}

// A config kept as a link into a dotfiles folder: edits of the target, and a link pointed at
// another file, must both be seen even though the link itself never changes.
TEST(ParsedFileCache, LinkedFileIsReparsedWhenItsTargetChanges) {
  test::TempHome home;
  ParsedFileCache cache;
  home.write("dotfiles/claude.json", "first");
  home.write("dotfiles/other.json", "elsewhere!");
  const std::string link = (home.path() / ".claude.json").string();
  fs::create_symlink(home.path() / "dotfiles/claude.json", link);
  int calls = 0;
  EXPECT_EQ(cached(cache, link, "registry", calls), "first");

  home.write("dotfiles/claude.json", "second, longer");
  EXPECT_EQ(cached(cache, link, "registry", calls), "second, longer");

  // The old link has to go first, as create_symlink fails on a name that exists.
  fs::remove(link);
  fs::create_symlink(home.path() / "dotfiles/other.json", link);
  EXPECT_EQ(cached(cache, link, "registry", calls), "elsewhere!");
  // One parse each for the first target, its edit and the new target. The lookup after this adds
  // none.
  EXPECT_EQ(calls, 3);

  EXPECT_EQ(cached(cache, link, "registry", calls), "elsewhere!");
  EXPECT_EQ(calls, 3);
}

TEST(ParsedFileCache, DanglingLinkGivesNothing) {
  test::TempHome home;
  ParsedFileCache cache;
  const std::string link = (home.path() / "gone.json").string();
  // A link can be made to a target that does not exist; the lookup then acts as for a missing
  // file.
  fs::create_symlink(home.path() / "nowhere.json", link);
  int calls = 0;
  EXPECT_EQ(cached(cache, link, "k", calls), std::nullopt);
  EXPECT_EQ(calls, 0);
}

TEST(ParsedFileCache, ConcurrentLookupsAllGetTheValue) {
  test::TempHome home;
  ParsedFileCache cache;
  std::vector<std::string> paths;
  for (int i = 0; i < 8; ++i) {
    paths.push_back(home.write("f" + std::to_string(i) + ".json", "v" + std::to_string(i)).string());
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Capturing by reference holds because all threads are joined before these locals go away.
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        // Every thread walks the files in the same order from f0 on, so first lookups of a file
        // can meet. 200 rounds over 8 files make 25 lookups of each per thread.
        const std::size_t i = static_cast<std::size_t>(round) % paths.size();
        // No CountingParse here: its plain int would be a data race when several threads parse at
        // once.
        const auto got = cache.value<std::string>(
            paths[i], "threads", [&]() -> std::optional<std::string> { return readAll(paths[i]); });
        if (got != "v" + std::to_string(i)) {
          ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // Read after the joins, when no thread can add to it any more.
  EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace torvik::parsed_file_cache_test
