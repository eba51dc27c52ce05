// The launcher's children end with this process, whichever thread asked for them, unless they
// are to outlive it; a child that cannot run is reported and leaves nothing behind.
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "support/ProcessLeakCheck.h"
#include "support/RunnerTestKit.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace torvik::clone_launcher_test {
namespace {

using namespace std::chrono_literals;

// Where the process a death test runs in tells its parent about its children: a file named after
// the parent, which runs the test.
std::string childrenFile(pid_t testProcess) {
  return (std::filesystem::temp_directory_path() / ("torvik-clone-launcher-" + std::to_string(testProcess)))
      .string();
}

// In the death test's own process: one child that ends with it and one that outlives it, both
// written down, and then the end no handler sees.
[[noreturn]] void startChildrenAndGetKilled(const std::string& marker) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  SpawnRequest ends;
  ends.path = "/bin/sleep";
  ends.argv = {"/bin/sleep", "600"};
  ends.environment = TextMap{{test::ProcessMarker::kVariable, marker}};
  ends.stdinFd = ends.stdoutFd = ends.stderrFd = null;
  SpawnRequest outlives = ends;
  outlives.outlivesParent = true;
  const auto first = CloneLauncher().launch(ends);
  const auto second = CloneLauncher().launch(outlives);
  {
    std::ofstream file(childrenFile(::getppid()) + ".tmp");
    file << first.pid << ' ' << second.pid << '\n';
  }
  std::filesystem::rename(childrenFile(::getppid()) + ".tmp", childrenFile(::getppid()));
  ::raise(SIGKILL);
  std::abort();
}

TEST(CloneLauncherDeathTest, AChildEndsWithItsParentUnlessItIsToOutliveIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::ProcessMarker marker;
  const std::string file = childrenFile(::getpid());
  std::filesystem::remove(file);
  EXPECT_EXIT(startChildrenAndGetKilled(marker.value()), testing::KilledBySignal(SIGKILL), "");
  pid_t ends = 0;
  pid_t outlives = 0;
  std::ifstream(file) >> ends >> outlives;
  std::filesystem::remove(file);
  ASSERT_GT(ends, 0);
  ASSERT_GT(outlives, 0);
  const ProcProcessTable table;
  EXPECT_TRUE(test::waitUntil([&] { return !table.isAlive(ends); }, 30s)) << "the kernel ended the child";
  EXPECT_TRUE(table.isAlive(outlives)) << "the child that is to outlive its parent runs on";
  // The marker's leak check ends the survivor.
}

TEST(CloneLauncher, AChildOutlivesTheThreadThatStartedIt) {
  test::RunnerKit kit;
  const auto echo = kit.script("echo.sh", "read line\necho '{\"said\":\"still here\"}'\nexec sleep 600\n");
  std::unique_ptr<ProcessRunner> runner;
  pid_t starter = 0;
  std::thread([&] {
    starter = ::gettid();
    runner = kit.run(echo);
  }).join();
  ASSERT_TRUE(runner);
  // The thread is gone for good, so a signal bound to it would have been sent by now.
  ASSERT_TRUE(test::waitUntil(
      [&] { return !std::filesystem::exists("/proc/self/task/" + std::to_string(starter)); }, 30s));
  ASSERT_FALSE(runner->write("ping\n"));
  const auto said = runner->readMessage(30s);
  ASSERT_TRUE(said) << said.error().description({});
  EXPECT_EQ(*said, R"({"said":"still here"})");
}

TEST(CloneLauncher, SaysWhyAChildCannotRunAndLeavesNoneBehind) {
  test::TempHome home;
  const auto plain = home.write("plain.txt", "not a program\n");
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> folder;
    int error;
  };
  const Case cases[] = {
      {"no such program", (home.path() / "missing").string(), std::nullopt, ENOENT},
      {"not executable", plain.string(), std::nullopt, EACCES},
      {"no such working folder", "/bin/true", (home.path() / "gone").string(), ENOENT},
  };
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnRequest request;
    request.path = c.path;
    request.argv = {c.path};
    request.workingDirectory = c.folder;
    request.stdinFd = request.stdoutFd = request.stderrFd = null;
    const auto launched = CloneLauncher().launch(request);
    EXPECT_EQ(launched.pid, -1);
    EXPECT_EQ(launched.error, c.error);
    EXPECT_TRUE(test::unreapedChildren().empty());
  }
  ::close(null);
}

} // namespace
} // namespace torvik::clone_launcher_test
