#include "platform/TerminationWatch.h"

#include "support/WaitUntil.h"

#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace torvik::termination_watch_test {
namespace {

using namespace std::chrono_literals;

/// A watch over a pipe that stands in for the signal handler's socket, recording what it does
/// as "quit:<signal>" and "stop:<signal>".
class WatchRig {
public:
  explicit WatchRig(TerminationPolicy::Clock::duration grace) {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    m_write = UniqueFd(ends[1]);
    TerminationWatch::Actions actions;
    actions.requestQuit = [this](int number) { record("quit:" + std::to_string(number)); };
    actions.stop = [this](int number) { record("stop:" + std::to_string(number)); };
    watch = std::make_unique<TerminationWatch>(UniqueFd(ends[0]), std::move(actions), grace);
  }
  /// The watch's thread records into the rig: it goes first.
  ~WatchRig() { watch.reset(); }
  WatchRig(const WatchRig&) = delete;
  WatchRig& operator=(const WatchRig&) = delete;

  /// What the handler writes for these signals, in one write.
  void send(std::vector<unsigned char> numbers) {
    EXPECT_EQ(::write(m_write.get(), numbers.data(), numbers.size()), static_cast<ssize_t>(numbers.size()));
  }
  std::vector<std::string> done() {
    const std::lock_guard lock(m_mutex);
    return m_done;
  }
  bool hasDone(std::size_t count) {
    return test::waitUntil([&] { return done().size() >= count; });
  }

  std::unique_ptr<TerminationWatch> watch;

private:
  void record(std::string what) {
    const std::lock_guard lock(m_mutex);
    m_done.push_back(std::move(what));
  }

  UniqueFd m_write;
  std::mutex m_mutex;
  std::vector<std::string> m_done;
};

std::string quit(int number) {
  return "quit:" + std::to_string(number);
}
std::string stop(int number) {
  return "stop:" + std::to_string(number);
}

TEST(TerminationWatch, ASecondSignalStopsAtOnceWhateverTheLoopDoes) {
  WatchRig rig(1h);
  ASSERT_TRUE(rig.watch->isWatching());
  rig.send({SIGTERM});
  ASSERT_TRUE(rig.hasDone(1));
  rig.send({SIGINT});
  ASSERT_TRUE(rig.hasDone(2));
  EXPECT_EQ(rig.done(), (std::vector<std::string>{quit(SIGTERM), stop(SIGINT)}));
}

TEST(TerminationWatch, SignalsThatCameTogetherAreEachActedOn) {
  WatchRig rig(1h);
  rig.send({SIGINT, SIGTERM, SIGTERM});
  ASSERT_TRUE(rig.hasDone(2));
  EXPECT_EQ(rig.done(), (std::vector<std::string>{quit(SIGINT), stop(SIGTERM)}));
}

TEST(TerminationWatch, AFirstSignalTheLoopNeverTakesUpStopsWhenTheGraceTimeIsOver) {
  WatchRig rig(50ms);
  rig.send({SIGTERM});
  ASSERT_TRUE(rig.hasDone(2));
  EXPECT_EQ(rig.done(), (std::vector<std::string>{quit(SIGTERM), stop(SIGTERM)}));
}

} // namespace
} // namespace torvik::termination_watch_test
