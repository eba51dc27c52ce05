#include "ui/desktop/InstanceLock.h"

#include "support/SteppedClock.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace torvik::instance_lock_test {
namespace {

using namespace std::chrono_literals;
using Kind = InstanceLock::Failure::Kind;

TEST(InstanceLock, OneHolderPerDataFolderUntilItLetsGo) {
  test::TempHome home;
  const auto dataDir = home.paths().dataDir();
  {
    auto first = InstanceLock::acquire(dataDir);
    ASSERT_TRUE(first);
    struct stat info {};
    ASSERT_EQ(::stat(dataDir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const auto second = InstanceLock::acquire(dataDir);
    ASSERT_FALSE(second) << "a second engine over the same folder";
    EXPECT_EQ(second.error().kind, Kind::held);
    EXPECT_EQ(second.error().message(10s),
              "another torvik runs over this data folder and did not let go of it within 10 seconds.");

    test::TempHome other;
    EXPECT_TRUE(InstanceLock::acquire(other.paths().dataDir())) << "another folder is free";
  }
  EXPECT_TRUE(InstanceLock::acquire(dataDir)) << "released with its holder";
}

TEST(InstanceLock, AStartWaitsForAHolderOnItsWayOutButNotForOneThatStays) {
  test::TempHome home;
  const auto dataDir = home.paths().dataDir();
  auto taken = InstanceLock::acquire(dataDir);
  ASSERT_TRUE(taken);
  auto holder = std::make_unique<InstanceLock>(std::move(*taken));

  // The wait is measured on the clock given: it gives up once that clock has passed the wait, and
  // not before, however long the looks take in real time.
  test::SteppedClock clock;
  auto givingUp = std::async(std::launch::async, [&] { return InstanceLock::acquire(dataDir, 10s, clock); });
  ASSERT_TRUE(test::waitUntil([&] { return clock.asked() >= 3; }, 60s)) << "it does not look at the clock";
  clock.step(9s);
  const std::size_t before = clock.asked();
  ASSERT_TRUE(test::waitUntil([&] { return clock.asked() >= before + 2; }, 60s));
  EXPECT_EQ(givingUp.wait_for(0s), std::future_status::timeout) << "it gave up before the wait ended";
  clock.step(1s);
  ASSERT_EQ(givingUp.wait_for(60s), std::future_status::ready)
      << "it waits on after the clock passed the wait";
  const auto gaveUp = givingUp.get();
  ASSERT_FALSE(gaveUp) << "a holder that stays keeps it";
  EXPECT_EQ(gaveUp.error().kind, Kind::held);

  // The holder ends once the next start has begun to wait for it (the start's first try fails
  // while the holder is there; the release lands during its wait either way).
  std::promise<void> began;
  auto waiting = began.get_future();
  auto next = std::async(std::launch::async, [&] {
    began.set_value();
    return InstanceLock::acquire(dataDir, 60s, BootTimeClock());
  });
  waiting.wait();
  holder.reset();
  EXPECT_TRUE(next.get()) << "the lock let go during the wait";
}

// A termination signal during the wait ends it at once: the start quits instead of waiting out the
// holder, and never takes the lock.
TEST(InstanceLock, AWaitToldToStopEndsWithoutTheLock) {
  test::TempHome home;
  const auto dataDir = home.paths().dataDir();
  const auto holder = InstanceLock::acquire(dataDir);
  ASSERT_TRUE(holder);
  test::SteppedClock clock; // never runs out
  std::atomic<bool> stop{false};
  auto waiting = std::async(std::launch::async, [&] {
    return InstanceLock::acquire(dataDir, 10s, clock, [&stop] { return stop.load(); });
  });
  ASSERT_TRUE(test::waitUntil([&] { return clock.asked() >= 2; }, 60s));
  EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout);
  stop = true;
  ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
  const auto ended = waiting.get();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().kind, Kind::stopped);
}

// A folder torvik cannot write in is said at once, with what could not be done and why: no other
// torvik is waited for, nor named.
TEST(InstanceLock, AFolderItCannotWriteInFailsAtOnceSayingWhy) {
  struct Case {
    const char* name;
    std::function<void(const test::TempHome&, const std::filesystem::path&)> arrange;
    std::function<std::string(const std::filesystem::path&)> message;
  };
  const Case cases[] = {
      {"a file where the folder should be",
       [](const test::TempHome& home, const std::filesystem::path&) {
         home.write(".local/share/torvik", "not a folder");
       },
       [](const std::filesystem::path& dataDir) {
         return "cannot write in its data folder: create folder " + dataDir.string() + ": Not a directory.";
       }},
      {"a folder where the lock file should be",
       [](const test::TempHome&, const std::filesystem::path& dataDir) {
         std::filesystem::create_directories(dataDir / "torvik.lock");
       },
       [](const std::filesystem::path& dataDir) {
         return "cannot write in its data folder: open " + (dataDir / "torvik.lock").string() +
                ": Is a directory.";
       }},
      {"a link in place of the lock file",
       [](const test::TempHome& home, const std::filesystem::path& dataDir) {
         std::filesystem::create_directories(dataDir);
         std::filesystem::create_symlink(home.write("elsewhere", ""), dataDir / "torvik.lock");
       },
       [](const std::filesystem::path& dataDir) {
         return "cannot write in its data folder: open " + (dataDir / "torvik.lock").string() +
                ": Too many levels of symbolic links.";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempHome home;
    const auto dataDir = home.paths().dataDir();
    c.arrange(home, dataDir);
    test::SteppedClock clock; // never runs out: a wait would hang the test
    const auto taken = InstanceLock::acquire(dataDir, 10s, clock);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, Kind::unwritable);
    EXPECT_EQ(taken.error().message(10s), c.message(dataDir));
  }
}

// The data folder of a run under sudo belongs to root: the user's own torvik may not write there,
// and says whose folder it is.
TEST(InstanceLock, AFolderOfAnotherUserIsNamedWithItsOwner) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can leave a folder to another user's torvik";
  }
  test::TempHome home;
  const auto dataDir = home.paths().dataDir();
  ASSERT_TRUE(InstanceLock::acquire(dataDir)); // made by root, as under sudo, then let go
  for (auto folder = dataDir.parent_path(); folder != home.path().parent_path();
       folder = folder.parent_path()) {
    ::chmod(folder.c_str(), 0755); // the way there stays open, as a home folder's is
  }
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(2);
    }
    const auto taken = InstanceLock::acquire(dataDir, 10s, BootTimeClock());
    const std::string said = taken ? "taken" : taken.error().message(10s);
    ::_exit(::write(pipeEnds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 3);
  }
  ::close(pipeEnds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said, "cannot write in its data folder: open " + (dataDir / "torvik.lock").string() +
                      ": Permission denied (the folder belongs to root).");
}

} // namespace
} // namespace torvik::instance_lock_test
