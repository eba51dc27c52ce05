#include "ui/desktop/ExitTeardown.h"

#include "process/LiveRunners.h"

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace torvik::exit_teardown_test {
namespace {

enum class End { x11Gone, waylandGone, exitCall, fatalMessage };

// How Qt ends the process when the display goes (its words, then exit() for X11 and _exit(),
// which runs no exit handler, for Wayland), a library's exit(), and a fatal message. Each way the
// children are stopped first.
[[noreturn]] void endsAfterInstalling(End end) {
  ExitTeardown::install([] { std::fputs("children stopped\n", stderr); });
  switch (end) {
  case End::x11Gone:
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    std::exit(1);
  case End::waylandGone:
    qWarning("The Wayland connection broke. Did the Wayland compositor die?");
    ::_exit(1);
  case End::exitCall:
    std::exit(2);
  case End::fatalMessage:
    qFatal("out of luck");
  }
  std::abort();
}

TEST(ExitTeardownDeathTest, TheChildrenAreStoppedWhenQtEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(endsAfterInstalling(End::x11Gone), testing::ExitedWithCode(1), "X11.*\nchildren stopped");
  EXPECT_EXIT(endsAfterInstalling(End::waylandGone), testing::ExitedWithCode(1),
              "Wayland.*\nchildren stopped");
  EXPECT_EXIT(endsAfterInstalling(End::exitCall), testing::ExitedWithCode(2), "children stopped");
  EXPECT_EXIT(endsAfterInstalling(End::fatalMessage), testing::KilledBySignal(SIGABRT), "children stopped");
}

// Other words of Qt's end nothing, and stop nothing.
[[noreturn]] void warnsAndEnds() {
  ExitTeardown::install([] { std::fputs("children stopped\n", stderr); });
  qWarning("The X11 connection is slow");
  std::fputs("still running\n", stderr);
  ::_exit(3);
}

TEST(ExitTeardownDeathTest, OtherWarningsStopNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(warnsAndEnds(), testing::ExitedWithCode(3), "slow\nstill running\n$");
}

// A child whose kill takes a while, as a busy machine makes it.
class SlowChild final : public LiveChild {
public:
  void forceKill() override {
    killing = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::fputs("children stopped\n", stderr);
  }
  std::atomic<bool> killing = false;
};

// Qt's Wayland client says that the display went on two threads, one after the other: the second
// does not end the process while the first is still stopping the children, and it is said once.
[[noreturn]] void displayGoesOnTwoThreads() {
  static LiveRunners live;
  const auto child = std::make_shared<SlowChild>();
  live.admit()->keep(child, ChildRecord::Child{});
  ExitTeardown::install(live.stopper());
  std::thread first([] { qWarning("The Wayland connection broke. Did the Wayland compositor die?"); });
  while (!child->killing) {
    std::this_thread::yield();
  }
  qWarning("The Wayland connection broke. Did the Wayland compositor die?");
  std::abort(); // the warning ended the process
}

TEST(ExitTeardownDeathTest, ASecondEndingWaitsForTheChildrenToBeStopped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(displayGoesOnTwoThreads(), testing::ExitedWithCode(1),
              testing::AllOf(testing::ContainsRegex("Wayland connection broke.*\nchildren stopped"),
                             testing::Not(testing::ContainsRegex("broke(.|\n)*broke"))));
}

} // namespace
} // namespace torvik::exit_teardown_test
