#include "discovery/ConfigWatcher.h"

#include "platform/InotifyEventSource.h"
#include "support/TempHome.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace torvik {
namespace {

using namespace std::chrono_literals;
using Clock = ConfigWatcher::Clock;

constexpr auto kPatience = 10s; // generous: only a failing test waits this long

/// Records the watcher's notifications, which arrive on its thread.
class Recorder {
public:
  void notify() {
    {
      const std::lock_guard lock(m_mutex);
      m_times.push_back(Clock::now());
    }
    m_changed.notify_all();
  }
  /// Waits until at least `count` notifications arrived; false on time-out.
  bool waitFor(std::size_t count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_times.size() >= count; });
  }
  std::size_t count() {
    const std::lock_guard lock(m_mutex);
    return m_times.size();
  }
  Clock::time_point at(std::size_t index) {
    const std::lock_guard lock(m_mutex);
    return m_times.at(index);
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Clock::time_point> m_times;
};

class ConfigWatcherTest : public ::testing::Test {
protected:
  void start(std::chrono::milliseconds settle,
             std::chrono::milliseconds gap,
             std::unique_ptr<FileEventSource> events = nullptr) {
    watcher = std::make_unique<ConfigWatcher>(
        settle, gap, [this] { recorder.notify(); }, std::move(events));
  }
  void watch(std::vector<std::string> paths) {
    watcher->watch(std::move(paths));
    watcher->waitUntilWatching();
  }
  std::string path(std::string_view relative) const { return (home.path() / std::string(relative)).string(); }
  void append(std::string_view relative, std::string_view text) const {
    std::ofstream(path(relative), std::ios::app) << text;
  }
  /// Writes a sibling and renames it over the file, as editors that save atomically do.
  void replace(std::string_view relative, std::string_view text) const {
    const std::string temporary = path(relative) + ".tmp";
    std::ofstream(temporary) << text;
    ASSERT_EQ(std::rename(temporary.c_str(), path(relative).c_str()), 0);
  }
  /// Lets a wrongly sent notification arrive before the test checks that none did.
  static void quietPeriod(std::chrono::milliseconds settle) { std::this_thread::sleep_for(settle + 120ms); }

  test::TempHome home;
  Recorder recorder;
  std::unique_ptr<ConfigWatcher> watcher;
};

TEST(ConfigWatcherChanged, ComparesInodeSizeAndModificationTime) {
  const ConfigWatcher::Signature base{10, 100, 1'700'000'000, 5};
  auto with = [&](auto change) {
    ConfigWatcher::Signature signature = base;
    change(signature);
    return signature;
  };
  const SignatureTable from = {{"same", base},
                               {"inode", base},
                               {"size", base},
                               {"seconds", base},
                               {"nanos", base},
                               {"deleted", base},
                               {"created", std::nullopt},
                               {"none", std::nullopt},
                               {"only old", base}};
  const SignatureTable to = {
      {"same", base},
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
            (std::set<std::string>{"inode", "size", "seconds", "nanos", "deleted", "created", "new file"}));
}

TEST_F(ConfigWatcherTest, ReportsEveryStepOfAFileLifeOnceAndKeepsWatchingIt) {
  start(30ms, 0ms);
  // The file and its folder do not exist yet: the nearest folder above is watched.
  watch({path("agent/conf/mcp.json")});

  struct Step {
    std::string name;
    std::function<void()> act;
  };
  const std::vector<Step> steps = {
      {"create with its folders", [&] { home.write("agent/conf/mcp.json", "{}"); }},
      {"modify in place", [&] { append("agent/conf/mcp.json", " "); }},
      {"replace by rename", [&] { replace("agent/conf/mcp.json", R"({"a":1})"); }},
      {"modify the replacement in place", [&] { append("agent/conf/mcp.json", " "); }},
      {"touch",
       [&] {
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
    ASSERT_TRUE(recorder.waitFor(i + 1));
    // One settled pass per step: nothing more follows.
    quietPeriod(30ms);
    EXPECT_EQ(recorder.count(), i + 1);
  }
}

TEST_F(ConfigWatcherTest, FollowsALinkToTheFileItNames) {
  home.write("dotfiles/mcp.json", "{}");
  std::filesystem::create_directories(home.path() / "agent");
  std::filesystem::create_symlink(home.path() / "dotfiles/mcp.json", home.path() / "agent/mcp.json");
  start(30ms, 0ms);
  watch({path("agent/mcp.json")});
  append("dotfiles/mcp.json", " ");
  EXPECT_TRUE(recorder.waitFor(1));
}

TEST_F(ConfigWatcherTest, EventsThatChangeNothingMeasurableAreNotReported) {
  home.write("agent/mcp.json", "{}");
  start(30ms, 0ms);
  watch({path("agent/mcp.json"), path("agent/missing.json")});
  std::filesystem::permissions(path("agent/mcp.json"), std::filesystem::perms::owner_read);
  home.write("agent/other.json", "{}");
  std::filesystem::remove(path("agent/other.json"));
  quietPeriod(30ms);
  EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(ConfigWatcherTest, TheSameListAgainOrANewListIsNotAChange) {
  home.write("a.json", "{}");
  start(30ms, 0ms);
  watch({path("a.json"), path("b.json")});
  watch({path("b.json"), path("a.json"), path("a.json")});
  home.write("c.json", "{}");
  watch({path("a.json"), path("c.json")});
  quietPeriod(30ms);
  EXPECT_EQ(recorder.count(), 0u);

  // The new list is watched.
  append("c.json", " ");
  EXPECT_TRUE(recorder.waitFor(1));
}

TEST_F(ConfigWatcherTest, AnEmptyListStopsWatching) {
  home.write("a.json", "{}");
  start(30ms, 0ms);
  watch({path("a.json")});
  watch({});
  append("a.json", " ");
  std::filesystem::remove(path("a.json"));
  quietPeriod(30ms);
  EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(ConfigWatcherTest, ABurstOfWritesIsOneNotificationAfterItSettles) {
  home.write("a.json", "{}");
  // The settle time is far above the gap between writes, so a busy machine that stretches
  // the gaps cannot split the burst.
  start(500ms, 0ms);
  watch({path("a.json")});
  Clock::time_point lastWrite;
  for (int i = 0; i < 10; ++i) {
    append("a.json", " ");
    lastWrite = Clock::now();
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(recorder.waitFor(1));
  // The watcher may take the last event a moment before lastWrite was read.
  EXPECT_GE(recorder.at(0) - lastWrite, 500ms - 10ms);
  quietPeriod(500ms);
  EXPECT_EQ(recorder.count(), 1u);
}

TEST_F(ConfigWatcherTest, NotificationsKeepTheMinimumGap) {
  home.write("a.json", "{}");
  start(20ms, 700ms);
  watch({path("a.json")});
  append("a.json", " ");
  ASSERT_TRUE(recorder.waitFor(1));
  append("a.json", " ");
  ASSERT_TRUE(recorder.waitFor(2));
  EXPECT_GE(recorder.at(1) - recorder.at(0), 700ms);
}

TEST_F(ConfigWatcherTest, AChangeWaitingForTheGapSurvivesLaterEvents) {
  home.write("a.json", "{}");
  home.write("b.json", "{}");
  start(20ms, 800ms);
  watch({path("a.json"), path("b.json")});
  append("a.json", " ");
  ASSERT_TRUE(recorder.waitFor(1));

  // A real change, held back by the gap …
  append("b.json", " ");
  std::this_thread::sleep_for(200ms);
  // … then events that change nothing measurable while it waits. They used to cancel the held
  // notification, and the change was never reported.
  std::filesystem::permissions(path("a.json"), std::filesystem::perms::owner_read);
  std::this_thread::sleep_for(100ms);
  std::filesystem::permissions(path("b.json"), std::filesystem::perms::owner_read);

  ASSERT_TRUE(recorder.waitFor(2));
  EXPECT_GE(recorder.at(1) - recorder.at(0), 800ms);
  quietPeriod(20ms);
  EXPECT_EQ(recorder.count(), 2u);
}

TEST_F(ConfigWatcherTest, ChangesWhileWaitingForTheGapAreReportedTogether) {
  home.write("a.json", "{}");
  start(20ms, 600ms);
  watch({path("a.json")});
  append("a.json", " ");
  ASSERT_TRUE(recorder.waitFor(1));
  append("a.json", " ");
  std::this_thread::sleep_for(100ms);
  replace("a.json", "{}");
  ASSERT_TRUE(recorder.waitFor(2));
  quietPeriod(600ms);
  EXPECT_EQ(recorder.count(), 2u);
}

TEST_F(ConfigWatcherTest, AChangeStillSettlingIsReportedWhenTheListChanges) {
  home.write("a.json", "{}");
  start(300ms, 0ms);
  watch({path("a.json")});
  append("a.json", " ");
  std::this_thread::sleep_for(50ms); // the event is in; the settle delay runs
  watch({path("a.json"), path("b.json")});
  EXPECT_TRUE(recorder.waitFor(1));
}

/// Fails to watch files while `failFiles` is set, as when the kernel's watch limit is reached.
class FlakyEventSource final : public FileEventSource {
public:
  explicit FlakyEventSource(std::shared_ptr<std::atomic<bool>> failFiles)
      : m_failFiles(std::move(failFiles)) {}
  int add(const std::filesystem::path& path, Kind kind) override {
    if (kind == Kind::file && *m_failFiles) {
      return -1;
    }
    return m_real.add(path, kind);
  }
  void remove(int watch) override { m_real.remove(watch); }
  int descriptor() const override { return m_real.descriptor(); }
  std::vector<FileEvent> read() override { return m_real.read(); }

private:
  InotifyEventSource m_real;
  std::shared_ptr<std::atomic<bool>> m_failFiles;
};

TEST_F(ConfigWatcherTest, AFileThatCouldNotBeWatchedIsWatchedByALaterPass) {
  home.write("a.json", "{}");
  auto failFiles = std::make_shared<std::atomic<bool>>(true);
  start(30ms, 0ms, std::make_unique<FlakyEventSource>(failFiles));
  watch({path("a.json")});

  // Only the folder is watched, and it does not see writes inside the file …
  append("a.json", " ");
  quietPeriod(30ms);
  EXPECT_EQ(recorder.count(), 0u);

  // … but it sees the file replaced, and that pass watches the file again.
  failFiles->store(false);
  replace("a.json", "{}");
  ASSERT_TRUE(recorder.waitFor(1));
  append("a.json", " ");
  EXPECT_TRUE(recorder.waitFor(2));
}

} // namespace
} // namespace torvik
