#include "ui/desktop/InstanceLock.h"

#include "support/SteppedClock.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace torvik::instance_lock_test {
namespace {

TEST(InstanceLock, OneHolderPerDataFolderUntilItLetsGo) {
  test::TempHome home;
  const auto dataDir = home.paths().dataDir();
  {
    auto first = InstanceLock::acquire(dataDir);
    ASSERT_TRUE(first);
    struct stat info {};
    ASSERT_EQ(::stat(dataDir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(InstanceLock::acquire(dataDir)) << "a second engine over the same folder";

    test::TempHome other;
    EXPECT_TRUE(InstanceLock::acquire(other.paths().dataDir())) << "another folder is free";
  }
  EXPECT_TRUE(InstanceLock::acquire(dataDir)) << "released with its holder";
}

TEST(InstanceLock, AStartWaitsForAHolderOnItsWayOutButNotForOneThatStays) {
  using namespace std::chrono_literals;
  test::TempHome home;
  const auto dataDir = home.paths().dataDir();
  auto holder = InstanceLock::acquire(dataDir);
  ASSERT_TRUE(holder);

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
  EXPECT_FALSE(givingUp.get()) << "a holder that stays keeps it";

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

TEST(InstanceLock, ALinkInPlaceOfTheLockFileIsRefused) {
  test::TempHome home;
  const auto dataDir = home.paths().dataDir();
  std::filesystem::create_directories(dataDir);
  const auto target = home.write("elsewhere", "");
  std::filesystem::create_symlink(target, dataDir / "torvik.lock");
  EXPECT_FALSE(InstanceLock::acquire(dataDir));
}

} // namespace
} // namespace torvik::instance_lock_test
