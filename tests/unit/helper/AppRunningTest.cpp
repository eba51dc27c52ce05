/*
 * Checks how a recorded pid is judged to still belong to the application. The first test feeds
 * fixed answers through a fake lookup, so the decision runs without real processes. The other two
 * go through the /proc lookup, once for the test program itself and once for a spawned child whose
 * executable has been deleted.
 */
#include "helper/AppRunning.h"

#include "support/TempHome.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvik::app_running_test {
namespace {

// Gives the same answers whatever pid it is asked about, so a row's result depends on the pid only
// through isRunning itself.
class FakeLookup final : public AppRunning::ProcessLookup {
public:
  int probeResult = 0;
  std::optional<std::string> path;
  std::optional<std::int64_t> start;

  int probe(pid_t) const override { return probeResult; }
  std::optional<std::string> executablePath(pid_t) const override { return path; }
  std::optional<std::int64_t> startSeconds(pid_t) const override { return start; }
};

TEST(AppRunning, DecidesFromTheProcessIdPathAndStartTime) {
  const Date generated = dateFromSecondsSince1970(1'800'000'000);
  struct Case {
    const char* name;
    std::int32_t pid;
    int probe;
    std::optional<std::string> path;
    std::optional<std::int64_t> start;
    bool running;
  };
  // The rows for pid 0 and -4 carry a matching path and start time, so only the pid can make them
  // false. Starts are compared with 1,800,000,000: 5 s later still counts, 6 s does not. What
  // cannot be read (EPERM, no path, no start) leaves the answer true.
  const Case cases[] = {
      {"pid 0", 0, 0, "/usr/bin/torvik", 1'799'999'000, false},
      {"negative pid", -4, 0, "/usr/bin/torvik", 1'799'999'000, false},
      {"no such process", 42, ESRCH, std::nullopt, std::nullopt, false},
      {"another program", 42, 0, "/usr/bin/torviks", 1'799'999'000, false},
      {"the application", 42, 0, "/opt/torvik/torvik", 1'799'999'000, true},
      {"started later: the id was reused", 42, 0, "/opt/torvik/torvik", 1'800'000'006, false},
      {"started exactly 5 s later", 42, 0, "/opt/torvik/torvik", 1'800'000'005, true},
      {"another user's process, nothing readable", 42, EPERM, std::nullopt, std::nullopt, true},
      {"no start time", 42, 0, "/opt/torvik/torvik", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLookup lookup;
    lookup.probeResult = c.probe;
    lookup.path = c.path;
    lookup.start = c.start;
    EXPECT_EQ(AppRunning::isRunning(c.pid, generated, lookup), c.running);
  }
}

TEST(AppRunning, ReadsThisProcessFromProc) {
  const AppRunning::ProcProcessLookup lookup;
  const pid_t self = ::getpid();
  EXPECT_EQ(lookup.probe(self), 0);
  const auto path = lookup.executablePath(self);
  ASSERT_TRUE(path);
  // Ties the test to the name of its own executable; renaming the test program breaks it.
  EXPECT_EQ(path->substr(path->rfind('/') + 1), "torvik_unit_helper");
  const auto start = lookup.startSeconds(self);
  ASSERT_TRUE(start);
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  // The extra second leaves room for rounding, as both times are whole seconds.
  EXPECT_LE(*start, now.count() + 1);
  EXPECT_GT(*start, now.count() - 3600);
  // This test program is not the application.
  EXPECT_FALSE(AppRunning::isRunning(self, std::chrono::system_clock::now(), lookup));
  EXPECT_FALSE(lookup.executablePath(999'999'999));
}

TEST(AppRunning, AnApplicationReplacedOnDiskStillCounts) {
  // An upgrade replaces the executable while the old one runs: /proc then shows " (deleted)".
  test::TempHome home;
  const auto copy = home.path() / "torvik";
  std::filesystem::copy_file("/bin/sleep", copy);
  pid_t pid = -1;
  const char* argv[] = {copy.c_str(), "30", nullptr};
  ASSERT_EQ(::posix_spawn(&pid, copy.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Removed only once the spawn has succeeded, so the child goes on running from a file that has
  // no name any more.
  std::filesystem::remove(copy);
  const AppRunning::ProcProcessLookup lookup;
  EXPECT_EQ(AppRunning::executablePath(pid), copy.string());
  EXPECT_TRUE(AppRunning::isRunning(pid, std::chrono::system_clock::now(), lookup));
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // The child had to be reaped first: until waitpid, a killed child stays a zombie and keeps its
  // pid.
  EXPECT_FALSE(AppRunning::isRunning(pid, std::chrono::system_clock::now(), lookup));
}

} // namespace
} // namespace torvik::app_running_test
