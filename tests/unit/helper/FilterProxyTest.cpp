#include "helper/FilterProxy.h"

#include "helper/FilterProxyChild.h"
#include "process/ProcProcessTable.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvik::filter_proxy_test {
namespace {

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
  makeExecutable(home, "two/folder");
  std::filesystem::create_directories(home.path() / "two/only-a-folder");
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
  for (const auto& c : relatives) {
    SCOPED_TRACE(c.path);
    std::filesystem::current_path(c.folder);
    EXPECT_EQ(FilterProxy::resolve("server", c.path.c_str()).value_or(""), c.found);
  }
  std::filesystem::current_path(previous);
}

TEST(FilterProxy, FilteredKeepsUnchangedLinesAsReceived) {
  const ToolFilterCore::ToolNames hidden{"echo"};
  // Invalid UTF-8 in a line that is not changed goes out byte for byte.
  EXPECT_FALSE(FilterProxy::filtered("{\"id\":1,\"result\":{\"tools\":[{\"name\":\"a\xFF\"}]}}", hidden));
  EXPECT_FALSE(FilterProxy::filtered("{\"id\":1,\"result\":{\"tools\":[{\"name\":\"echo\"}]}}", {}));
  // Invalid UTF-8 in a changed line is decoded with replacement characters first.
  EXPECT_EQ(FilterProxy::filtered(
                "{\"id\":1,\"result\":{\"tools\":[{\"name\":\"echo\"},{\"name\":\"a\xFF\"}]}}", hidden),
            std::optional<std::string>("{\"id\":1,\"result\":{\"tools\":[{\"name\":\"a\xEF\xBF\xBD\"}]}}"));
}

// A child in a group of its own that ignores SIGTERM and leaves a grandchild behind.
TEST(FilterProxy, StopGroupEndsTheWholeGroupEvenWhenSigtermIsIgnored) {
  int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  int ready[2] = {-1, -1};
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
  const auto child = FilterProxy::spawnChild(
      "/bin/sh", {"-c", "trap '' TERM; sleep 60 & echo ready; while :; do sleep 0.05; done"}, devNull,
      ready[1]);
  ::close(devNull);
  ::close(ready[1]);
  ASSERT_GT(child.pid, 0);
  // The trap is set and the grandchild forked once the child says so.
  pollfd readable{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 10'000), 1);
  char said[6] = {};
  ASSERT_EQ(::read(ready[0], said, sizeof said), 6);
  ::close(ready[0]);
  const ProcProcessTable table;
  ASSERT_TRUE(table.groupHasLiveMember(child.pid));
  ChildProcess watched;
  watched.adopt(child.pid);

  const auto started = std::chrono::steady_clock::now();
  FilterProxy::stopGroup(child.pid);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(1400)) << "the stop waits for SIGTERM to work";
  EXPECT_LT(took, std::chrono::seconds(30));

  watched.awaitExit();
  const auto end = watched.termination();
  EXPECT_EQ(end, (Termination{Termination::Reason::signal, SIGKILL}));
  EXPECT_EQ(FilterProxy::statusOf(end), 1);
  // The child is not reaped yet; its group's other member was killed too.
  EXPECT_TRUE(test::waitUntil([&] { return !table.groupHasLiveMember(child.pid); }));
}

TEST(FilterProxy, StopGroupReturnsAtOnceWhenSigtermWorks) {
  int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const auto child = FilterProxy::spawnChild("/bin/sleep", {"60"}, devNull, devNull);
  ::close(devNull);
  ASSERT_GT(child.pid, 0);
  ChildProcess watched;
  watched.adopt(child.pid);
  EXPECT_FALSE(watched.termination());
  const auto started = std::chrono::steady_clock::now();
  FilterProxy::stopGroup(child.pid);
  // Well below the 1.5 s a stop waits for a group that outlives SIGTERM.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));
  watched.awaitExit();
  EXPECT_EQ(watched.termination(), (Termination{Termination::Reason::signal, SIGTERM}));
  // Observing the end did not reap the child: its id (and its group's) stay taken, so a late
  // signal cannot reach a process that got the id since.
  EXPECT_EQ(::kill(child.pid, 0), 0);
  EXPECT_FALSE(ProcProcessTable().isAlive(child.pid)) << "a zombie does not count as running";
  EXPECT_EQ(FilterProxy::statusOf(watched.termination()), 1) << "the end can be read again";
  FilterProxy::stopGroup(0); // nothing to stop
}

TEST(FilterProxy, SpawnReportsAMissingExecutable) {
  const auto child = FilterProxy::spawnChild("/nonexistent/server", {}, 0, 1);
  EXPECT_LT(child.pid, 0);
  EXPECT_EQ(child.error, ENOENT);
}

} // namespace
} // namespace torvik::filter_proxy_test
