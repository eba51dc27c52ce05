/*
 * Runs the watcher on real files and real kernel events, but with time and background work under
 * the test's control. An event is taken in by the watcher, starts a settle timer on the loop, and
 * once that runs out a comparison of file stamps is queued on the executor; only after it has run,
 * and the loop once more, is a report expected. settle() drives this whole path, while tests about
 * timing take the steps one by one. Kernel events arrive in real time, so waitUntilEventsTaken has
 * to come before the loop is run.
 */
#include "discovery/ConfigWatcher.h"

#include "platform/InotifyEventSource.h"
#include "support/FakeLoop.h"
#include "support/ManualExecutor.h"
#include "support/TempHome.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

namespace torvik::config_watcher_test {
namespace {

using namespace std::chrono_literals;

constexpr auto kSettle = 300ms;
// Longer than kSettle, so a single advance by this much in settle() also gets past the settle
// time.
constexpr auto kGap = 1000ms;

/// The kernel's events, except that files cannot be watched while `failFiles` is set (as when the
/// kernel's watch limit is reached); it knows which watches are placed.
class ScriptedEventSource final : public FileEventSource {
public:
  // Held jointly by the test and the event source, because the watcher takes ownership of the
  // source. The atomic and the mutex let the test use it while the watcher calls in from another
  // thread.
  struct State {
    std::atomic<bool> failFiles{false};
    std::mutex mutex;
    std::set<int> placed;
    std::size_t placedCount() {
      const std::lock_guard lock(mutex);
      return placed.size();
    }
  };
  explicit ScriptedEventSource(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  int add(const std::filesystem::path& path, Kind kind) override {
    // Folders are still watched, so the watcher loses sight of writes inside a file but not of
    // entries coming and going.
    if (kind == Kind::file && m_state->failFiles) {
      return -1;
    }
    const int watch = m_real.add(path, kind);
    if (watch >= 0) {
      // Recorded after the real call because the number is not known before, and only for a watch
      // that was really placed.
      const std::lock_guard lock(m_state->mutex);
      m_state->placed.insert(watch);
    }
    return watch;
  }
  // The inner block releases the lock before the kernel is called, so counting never waits for
  // that call.
  void remove(int watch) override {
    {
      const std::lock_guard lock(m_state->mutex);
      m_state->placed.erase(watch);
    }
    m_real.remove(watch);
  }
  int descriptor() const override { return m_real.descriptor(); }
  std::vector<FileEvent> read() override { return m_real.read(); }

private:
  InotifyEventSource m_real;
  std::shared_ptr<State> m_state;
};

// The watcher on virtual time: its comparisons run when the test says, on the test's thread.
class ConfigWatcherTest : public ::testing::Test {
protected:
  ConfigWatcherTest() {
    watcher = std::make_unique<ConfigWatcher>(
        loop, executor, kSettle, kGap, [this] { ++reports; }, std::make_unique<ScriptedEventSource>(events));
  }
  ~ConfigWatcherTest() override {
    // The watcher has to go while the loop and executor it refers to still exist. Running both
    // afterwards shows that leftover work does not touch it.
    watcher.reset();
    executor.runAll(); // comparisons still queued find their owner gone
    loop.runPending();
  }

  void watch(std::vector<std::string> paths) {
    watcher->watch(std::move(paths));
    // Without this wait, a change made right after the call could already be part of the first
    // stamps and would never be reported.
    watcher->waitUntilWatching();
  }
  /// Lets the watcher take in what happened so far, then runs every timer and comparison that
  /// follows until nothing is left to do.
  void settle() {
    watcher->waitUntilEventsTaken();
    loop.runPending();
    // The limit of 20 rounds keeps a watcher that sets a new timer each time from hanging the
    // test. Within a round the order matters: time passing queues the comparison, the executor
    // runs it, and the loop then delivers the outcome.
    for (int round = 0; round < 20 && (loop.pendingTimers() > 0 || executor.queued() > 0); ++round) {
      loop.advance(kGap);
      executor.runAll();
      loop.runPending();
    }
  }
  std::string path(std::string_view relative) const { return (home.path() / std::string(relative)).string(); }
  void append(std::string_view relative, std::string_view text) const {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // caller goes on.
    std::ofstream(path(relative), std::ios::app) << text;
  }
  /// Writes a sibling and renames it over the file, as editors that save atomically do.
  void replace(std::string_view relative, std::string_view text) const {
    // Sits next to the target because a rename works only within one file system.
    const std::string temporary = path(relative) + ".tmp";
    std::ofstream(temporary) << text;
    ASSERT_EQ(std::rename(temporary.c_str(), path(relative).c_str()), 0);
  }

  test::TempHome home;
  test::FakeLoop loop;
  test::ManualExecutor executor;
  std::shared_ptr<ScriptedEventSource::State> events = std::make_shared<ScriptedEventSource::State>();
  int reports = 0;
  // Declared last, after everything its constructor is given, so it would also be destroyed first.
  std::unique_ptr<ConfigWatcher> watcher;
};

TEST(ConfigWatcherChanged, ComparesFileSizeAndModificationTime) {
  const FileStamp base{
      .device = 1, .inode = 10, .size = 100, .modifiedSeconds = 1'700'000'000, .modifiedNanoseconds = 5};
  // Copies the base and alters one field, so each row shows that this field alone is enough to
  // count as a change.
  auto with = [&](auto change) {
    FileStamp stamp = base;
    change(stamp);
    return stamp;
  };
  // The keys say what happens to each file, and nullopt stands for a file that does not exist.
  // "only old" has no partner in the second list: a path that is no longer listed is not a change,
  // even though it had a stamp.
  const FileStamps from = {{"same", base},    {"device", base},          {"inode", base},
                           {"size", base},    {"seconds", base},         {"nanos", base},
                           {"deleted", base}, {"created", std::nullopt}, {"none", std::nullopt},
                           {"only old", base}};
  const FileStamps to = {
      {"same", base},
      {"device", with([](auto& s) { s.device = 2; })},
      {"inode", with([](auto& s) { s.inode = 11; })},
      {"size", with([](auto& s) { s.size = 99; })},
      {"seconds", with([](auto& s) { s.modifiedSeconds += 1; })},
      {"nanos", with([](auto& s) { s.modifiedNanoseconds += 1; })},
      {"deleted", std::nullopt},
      {"created", base},
      {"none", std::nullopt},
      {"new file", base},
      {"new missing", std::nullopt},
  };
  EXPECT_EQ(ConfigWatcher::changed(from, to),
            (std::set<std::string>{"device", "inode", "size", "seconds", "nanos", "deleted", "created",
                                   "new file"}));
}

TEST_F(ConfigWatcherTest, ReportsEveryStepOfAFileLifeOnceAndKeepsWatchingIt) {
  // The file and its folder do not exist yet: the nearest folder above is watched.
  watch({path("agent/conf/mcp.json")});

  struct Step {
    std::string name;
    std::function<void()> act;
  };
  // Each step starts from what the one before left on disk, so they cannot be reordered or dropped
  // singly.
  const std::vector<Step> steps = {
      {"create with its folders", [&] { home.write("agent/conf/mcp.json", "{}"); }},
      {"modify in place", [&] { append("agent/conf/mcp.json", " "); }},
      {"replace by rename", [&] { replace("agent/conf/mcp.json", R"({"a":1})"); }},
      {"modify the replacement in place", [&] { append("agent/conf/mcp.json", " "); }},
      {"touch",
       [&] {
         // Moves the time backwards with the content untouched: any different time counts, not
         // just a newer one.
         std::filesystem::last_write_time(path("agent/conf/mcp.json"),
                                          std::filesystem::file_time_type::clock::now() - 1h);
       }},
      {"delete", [&] { std::filesystem::remove(path("agent/conf/mcp.json")); }},
      {"recreate", [&] { home.write("agent/conf/mcp.json", "{}"); }},
      {"delete the folders", [&] { std::filesystem::remove_all(path("agent")); }},
      {"recreate the folders and file", [&] { home.write("agent/conf/mcp.json", "{}"); }},
      {"modify in place again", [&] { append("agent/conf/mcp.json", " "); }},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].name);
    steps[i].act();
    settle();
    // The count runs on across steps, so a missed report and a doubled one both fail here.
    EXPECT_EQ(reports, static_cast<int>(i + 1)) << "one report per step";
  }
}

TEST_F(ConfigWatcherTest, FollowsALinkToTheFileItNames) {
  home.write("dotfiles/mcp.json", "{}");
  std::filesystem::create_directories(home.path() / "agent");
  std::filesystem::create_symlink(home.path() / "dotfiles/mcp.json", home.path() / "agent/mcp.json");
  watch({path("agent/mcp.json")});
  // Writes to the target, in a folder that is not in the list; nothing changes in the folder
  // holding the link.
  append("dotfiles/mcp.json", " ");
  settle();
  EXPECT_EQ(reports, 1);
}

TEST_F(ConfigWatcherTest, EventsThatChangeNothingMeasurableAreNotReported) {
  home.write("agent/mcp.json", "{}");
  watch({path("agent/mcp.json"), path("agent/missing.json")});
  // Raises an event, but a stamp holds only device, inode, size and modification time, so the
  // comparison finds no difference.
  std::filesystem::permissions(path("agent/mcp.json"), std::filesystem::perms::owner_read);
  home.write("agent/other.json", "{}");
  std::filesystem::remove(path("agent/other.json"));
  watcher->waitUntilEventsTaken();
  loop.runPending();
  // Without this check the test would also pass if no event had arrived at all.
  EXPECT_EQ(loop.pendingTimers(), 1u) << "the permission change was taken in";
  settle();
  EXPECT_EQ(reports, 0);
}

TEST_F(ConfigWatcherTest, OtherEntriesOfAWatchedFolderAreNoEvent) {
  home.write("agent/mcp.json", "{}");
  watch({path("agent/mcp.json")});
  home.write("agent/other.json", "{}");
  std::filesystem::remove(path("agent/other.json"));
  watcher->waitUntilEventsTaken();
  loop.runPending();
  // Events for names that are not listed are dropped before the settle timer starts, so a busy
  // folder causes no comparisons.
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(ConfigWatcherTest, TheSameListAgainOrANewListIsNotAChange) {
  home.write("a.json", "{}");
  watch({path("a.json"), path("b.json")});
  // The same files in another order and with a duplicate.
  watch({path("b.json"), path("a.json"), path("a.json")});
  home.write("c.json", "{}");
  // c.json is new to the list and exists already. changed() counts a path without an old entry as
  // created, yet the watcher must not report one that was merely added.
  watch({path("a.json"), path("c.json")});
  settle();
  EXPECT_EQ(reports, 0);

  // The new list is watched.
  append("c.json", " ");
  settle();
  EXPECT_EQ(reports, 1);
}

TEST_F(ConfigWatcherTest, AnEmptyListStopsWatching) {
  home.write("a.json", "{}");
  watch({path("a.json")});
  // Makes sure there was something to remove, as the zero below would otherwise prove nothing.
  EXPECT_GT(events->placedCount(), 0u);
  watch({});
  EXPECT_EQ(events->placedCount(), 0u);
  append("a.json", " ");
  std::filesystem::remove(path("a.json"));
  settle();
  EXPECT_EQ(reports, 0);
}

TEST_F(ConfigWatcherTest, EventsSettleOnTheLoopAndTheComparisonRunsOnTheExecutor) {
  home.write("a.json", "{}");
  watch({path("a.json")});
  append("a.json", " ");
  watcher->waitUntilEventsTaken();
  loop.runPending();
  loop.advance(kSettle - 100ms);
  append("a.json", " "); // the burst goes on: the settle time starts again
  watcher->waitUntilEventsTaken();
  loop.runPending();
  // The second write came 200 ms after the first and restarted the 300 ms. At 499 ms nothing is
  // queued, and the next millisecond queues the comparison; without the restart it would have been
  // queued at 300 ms.
  loop.advance(kSettle - 1ms);
  EXPECT_EQ(executor.queued(), 0u);
  loop.advance(1ms);
  ASSERT_EQ(executor.queued(), 1u);
  // The comparison is queued but has not run, so nothing can be reported yet.
  EXPECT_EQ(reports, 0);
  executor.runAll();
  loop.runPending();
  EXPECT_EQ(reports, 1);
}

TEST_F(ConfigWatcherTest, AChangeStillSettlingIsReportedWhenTheListChanges) {
  home.write("a.json", "{}");
  watch({path("a.json")});
  append("a.json", " ");
  watcher->waitUntilEventsTaken();
  loop.runPending(); // the event is in; the settle time runs
  // Taking fresh stamps for the new list and forgetting the old ones would swallow the write that
  // is still settling.
  watch({path("a.json"), path("b.json")});
  settle();
  EXPECT_EQ(reports, 1);
}

TEST_F(ConfigWatcherTest, AFileThatCouldNotBeWatchedIsWatchedByALaterPass) {
  home.write("a.json", "{}");
  events->failFiles = true;
  watch({path("a.json")});

  // Only the folder is watched, and it does not see writes inside the file …
  append("a.json", " ");
  settle();
  EXPECT_EQ(reports, 0);

  // … but it sees the file replaced, and that pass watches the file again.
  events->failFiles = false;
  // The content is back to its first two bytes, but the renamed file has another inode, which is
  // enough for a change.
  replace("a.json", "{}");
  settle();
  // One report covers both the unseen write and the replacement.
  EXPECT_EQ(reports, 1);
  append("a.json", " ");
  settle();
  EXPECT_EQ(reports, 2);
}

TEST_F(ConfigWatcherTest, AComparisonThatEndsAfterTheWatcherIsGoneIsDropped) {
  home.write("a.json", "{}");
  watch({path("a.json")});
  append("a.json", " ");
  watcher->waitUntilEventsTaken();
  loop.runPending();
  loop.advance(kSettle);
  // Confirms that the comparison is waiting, so the watcher is destroyed at exactly the moment
  // under test.
  ASSERT_EQ(executor.queued(), 1u);
  watcher.reset();
  executor.runAll();
  loop.runPending();
  EXPECT_EQ(reports, 0);
  // The late comparison has not started a new timer either.
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

} // namespace
} // namespace torvik::config_watcher_test
