#include "process/ChildProcess.h"

#include "process/LateReaper.h"
#include "process/ProcessLauncher.h"
#include "support/ProcessLeakCheck.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace torvik::child_process_test {
namespace {

pid_t launchSleeper(const test::ProcessMarker& marker) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  SpawnRequest request;
  request.path = "/bin/sleep";
  request.argv = {"/bin/sleep", "30"};
  request.environment = TextMap{{test::ProcessMarker::kVariable, marker.value()}};
  request.stdinFd = request.stdoutFd = request.stderrFd = null;
  const auto launched = CloneLauncher().launch(request);
  ::close(null);
  return launched.pid;
}

bool isZombieOfOurs(pid_t pid) {
  const auto zombies = test::unreapedChildren();
  return std::find(zombies.begin(), zombies.end(), pid) != zombies.end();
}

// A child that outlives its reap (a SIGKILL that a busy machine has not carried out yet, an owner
// going away) is reaped once it ends, never left a zombie.
TEST(ChildProcess, AChildThatEndsAfterItsReapIsReapedWhenItEnds) {
  struct Case {
    const char* name;
    void (*letGo)(std::unique_ptr<ChildProcess>&);
  };
  const Case cases[] = {
      {"reaped while it runs", [](std::unique_ptr<ChildProcess>& child) { child->reap(); }},
      {"owner gone while it runs", [](std::unique_ptr<ChildProcess>& child) { child.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ProcessMarker marker;
    const pid_t pid = launchSleeper(marker);
    ASSERT_GT(pid, 0);
    auto child = std::make_unique<ChildProcess>();
    child->adopt(pid);
    c.letGo(child);
    // Not reaped yet, so the pid is still ours to end.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_TRUE(test::waitUntil([&] { return test::processState(pid) == 0; }))
        << "state " << test::processState(pid) << (isZombieOfOurs(pid) ? ", an unreaped child" : "");
    EXPECT_TRUE(test::waitUntil([] { return LateReaper::waiting() == 0u; }));
    if (child) {
      EXPECT_FALSE(child->isRunning());
    }
  }
}

} // namespace
} // namespace torvik::child_process_test
