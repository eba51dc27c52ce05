/*
 * Checks two parts of the tool filter's proxy: turning the configured command into the path of a
 * program, and removing hidden tools from a server's reply line. The first works on a temporary
 * folder tree and changes the process's current folder to show that it is not searched. The second
 * is pure text in, text out, where no result means the received line stands as it is.
 */
#include "helper/FilterProxy.h"

#include "support/TempHome.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvik::filter_proxy_test {
namespace {

// The owner's execute permission is what tells these files from one/plain, which resolve must
// refuse.
std::filesystem::path makeExecutable(const test::TempHome& home, const std::string& relative) {
  const auto path = home.write(relative, "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

TEST(FilterProxy, ResolvesCommandsLikeTheShellButNeverFromTheCurrentFolder) {
  test::TempHome home;
  const auto one = makeExecutable(home, "one/server");
  const auto two = makeExecutable(home, "two/server");
  makeExecutable(home, "two/other");
  const auto plain = home.write("one/plain", "not executable");
  std::filesystem::create_directories(home.path() / "one/folder");
  // The same name is a folder in one and a program in two, so the search has to pass over the
  // first and go on.
  makeExecutable(home, "two/folder");
  std::filesystem::create_directories(home.path() / "two/only-a-folder");
  // The double colon leaves an empty PATH entry, which shells take as the current folder; here it
  // must match nothing.
  const std::string search = (home.path() / "one").string() + "::" + (home.path() / "two").string();

  using FilterProxy::Unresolved;
  constexpr int kNotFound = FilterProxy::kNotFoundStatus;
  constexpr int kNotExecutable = FilterProxy::kNotExecutableStatus;
  struct Case {
    const char* name;
    std::string command;
    const char* path;
    Expected<std::string, Unresolved> resolved;
  };
  // The two failures differ: "not executable" means something was there and names its full path,
  // "not found" repeats the command as given. On PATH a folder counts as nothing found, but a
  // folder named by its own path is reported as one. An empty PATH and an unset one differ too:
  // the first searches nowhere, the second falls back to a default that finds /usr/bin/sh.
  const Case cases[] = {
      {"first match on PATH", "server", search.c_str(), one.string()},
      {"later folder", "other", search.c_str(), (home.path() / "two/other").string()},
      {"only a file without the permission on PATH", "plain", search.c_str(),
       Unexpected(Unresolved{kNotExecutable, plain.string() + " is not executable"})},
      {"folders are skipped", "folder", search.c_str(), (home.path() / "two/folder").string()},
      {"only a folder of that name on PATH", "only-a-folder", search.c_str(),
       Unexpected(Unresolved{kNotFound, "could not find only-a-folder"})},
      {"not found", "missing-server", search.c_str(),
       Unexpected(Unresolved{kNotFound, "could not find missing-server"})},
      {"an empty PATH searches nothing", "server", "",
       Unexpected(Unresolved{kNotFound, "could not find server"})},
      {"PATH unset: the default search path", "sh", nullptr, std::string("/usr/bin/sh")},
      {"absolute path", two.string(), "", two.string()},
      {"absolute path, standardised", (home.path() / "one/../two/./server").string(), "", two.string()},
      {"absolute path that is not executable", plain.string(), search.c_str(),
       Unexpected(Unresolved{kNotExecutable, plain.string() + " is not executable"})},
      {"a folder named by its path", (home.path() / "one/folder").string(), "",
       Unexpected(Unresolved{kNotExecutable,
                             (home.path() / "one/folder").string() + " is a folder, not a program"})},
      {"a path to nothing", (home.path() / "one/gone").string(), "",
       Unexpected(Unresolved{kNotFound, "could not find " + (home.path() / "one/gone").string()})},
      {"empty command", "", search.c_str(), Unexpected(Unresolved{kNotFound, "could not find "})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto resolved = FilterProxy::resolve(c.command, c.path);
    // Must stop the test on a mismatch, as the branches below read the value or the error of both
    // sides.
    ASSERT_EQ(resolved.has_value(), c.resolved.has_value());
    if (resolved) {
      EXPECT_EQ(*resolved, *c.resolved);
    } else {
      EXPECT_EQ(resolved.error(), c.resolved.error());
    }
  }

  // A relative command with a slash is looked up from the current folder only, and named as given.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(home.path() / "one");
  // A failure becomes an empty string, so it shows up as a mismatch with the expected path.
  EXPECT_EQ(FilterProxy::resolve("./server", "").value_or(""), one.string());
  EXPECT_EQ(FilterProxy::resolve("../two/server", "").value_or(""), two.string());
  EXPECT_EQ(FilterProxy::resolve("./plain", "").error(),
            (Unresolved{kNotExecutable, "./plain is not executable"}));
  EXPECT_EQ(FilterProxy::resolve("other", "").error(), (Unresolved{kNotFound, "could not find other"}))
      << "no search of the current folder";
  // Nor where PATH names it: ".", or a folder relative to it; the absolute folders still count.
  const struct {
    std::filesystem::path folder;
    std::string path;
    std::string found;
  } relatives[] = {
      {home.path() / "one", ".", ""},
      {home.path() / "one", ".:" + (home.path() / "two").string(), two.string()},
      {home.path(), "one", ""},
      {home.path(), "./one:one/", ""},
      {home.path(), "one:" + (home.path() / "two").string(), two.string()},
  };
  // An empty found stands for a refusal. In the last row one/server exists below the current
  // folder and comes first on PATH, yet the result is two/server, because one is relative.
  for (const auto& c : relatives) {
    SCOPED_TRACE(c.path);
    std::filesystem::current_path(c.folder);
    EXPECT_EQ(FilterProxy::resolve("server", c.path.c_str()).value_or(""), c.found);
  }
  // The current folder belongs to the whole process, so later tests would otherwise start from a
  // temporary one.
  std::filesystem::current_path(previous);
}

TEST(FilterProxy, FilteredKeepsUnchangedLinesAsReceived) {
  const ToolFilterCore::ToolNames hidden{"echo"};
  // Invalid UTF-8 in a line that is not changed goes out byte for byte.
  EXPECT_FALSE(FilterProxy::filtered("{\"id\":1,\"result\":{\"tools\":[{\"name\":\"a\xFF\"}]}}", hidden));
  // With no names to hide nothing can change, so even a line that lists tools gives no result.
  EXPECT_FALSE(FilterProxy::filtered("{\"id\":1,\"result\":{\"tools\":[{\"name\":\"echo\"}]}}", {}));
  // Invalid UTF-8 in a changed line is decoded with replacement characters first.
  EXPECT_EQ(FilterProxy::filtered(
                "{\"id\":1,\"result\":{\"tools\":[{\"name\":\"echo\"},{\"name\":\"a\xFF\"}]}}", hidden),
            std::optional<std::string>("{\"id\":1,\"result\":{\"tools\":[{\"name\":\"a\xEF\xBF\xBD\"}]}}"));
}

} // namespace
} // namespace torvik::filter_proxy_test
