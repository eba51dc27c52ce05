// The settings window over the real health engine: an interval chosen in the General tab
// restarts the engine's timer and writes the status again; a visibility chosen in the Servers
// tab becomes the engine's marks.
#include "settings/MonitorSettingsEngine.h"

#include "../engine/EngineTestKit.h"
#include "SettingsTestKit.h"
#include "model/AppPreferences.h"
#include "settings/GeneralPane.h"

#include <gtest/gtest.h>

namespace torvik::monitor_settings_engine_test {
namespace {

using namespace std::chrono_literals;
using test::EngineKit;

// The timer is checked by simulated time: the kit's clock moves only by advance, and discoveries
// counts the engine's passes. The pass made at start is the first, so a count of 1 means that no
// tick has come since.
TEST(MonitorSettingsEngine, AnIntervalChosenInTheGeneralTabRestartsTheEnginesTimer) {
  EngineKit kit;
  auto writer = std::make_shared<test::RecordingWriter>();
  HealthMonitor& monitor = kit.make();
  monitor.setStatusWriter(writer);
  kit.startAndSettle();
  MonitorSettingsEngine engine(monitor);
  test::FakeLoginItem login;
  GeneralPane pane({kit.loop, kit.defaults, &engine, nullptr, &login, [] { return true; }});

  // The choice is made at 800 s, before the old tick at 900 s. The next 299 s lead to 1099 s, past
  // that tick, and the count must still be 1. One second more makes 300 s since the choice, the
  // new interval, and brings the second pass.
  kit.advance(800s);
  // Writes made at start are already in this count, so only a write caused by the choice can raise
  // it.
  const int writesBefore = writer->scheduled;
  pane.slider().moved(1.0, false); // five minutes
  EXPECT_GT(writer->scheduled, writesBefore) << "the status file says the new interval";
  kit.advance(299s);
  EXPECT_EQ(kit.discoveries, 1) << "the old tick at 900 s is gone";
  kit.advance(1s);
  EXPECT_EQ(kit.discoveries, 2);

  pane.slider().moved(6.0, false); // manual
  EXPECT_FALSE(monitor.hasTimer());
}

TEST(MonitorSettingsEngine, VisibilityBecomesTheEnginesMarksAndIsAnnounced) {
  EngineKit kit;
  kit.discovered = {test::entry("github")};
  HealthMonitor& monitor = kit.make();
  kit.startAndSettle();
  MonitorSettingsEngine engine(monitor);
  int told = 0;
  engine.changed().connect([&] { ++told; });

  // The name is given as "GitHub" and looked up as "github", because marks are kept under the
  // normalized name.
  engine.setVisibility(ServerVisibility::pinned, "GitHub");
  EXPECT_TRUE(monitor.pinnedNames().contains("github"));
  EXPECT_EQ(engine.pinnedNames(), std::set<std::string>{"github"}) << "the Servers tab reads the marks back";
  engine.setVisibility(ServerVisibility::hidden, "github");
  EXPECT_FALSE(monitor.pinnedNames().contains("github"));
  EXPECT_TRUE(monitor.hiddenNames().contains("github"));
  EXPECT_TRUE(engine.pinnedNames().empty());
  EXPECT_EQ(engine.hiddenNames(), std::set<std::string>{"github"});
  engine.setVisibility(ServerVisibility::shown, "github");
  EXPECT_TRUE(monitor.hiddenNames().empty());
  // Three choices must give at least three signals. The bound is a lower one, as going from pinned
  // to hidden changes two sets and may be told more than once.
  EXPECT_GE(told, 3);
  EXPECT_EQ(engine.knownServerNames(), std::set<std::string>{"github"});
}

TEST(MonitorSettingsEngine, AFailedStatusWriteReachesTheConnectTabAndIsAnnounced) {
  EngineKit kit;
  auto writer = std::make_shared<test::RecordingWriter>();
  HealthMonitor& monitor = kit.make();
  monitor.setStatusWriter(writer);
  kit.startAndSettle();
  MonitorSettingsEngine engine(monitor);
  EXPECT_TRUE(engine.hasCompletedFirstPass());
  EXPECT_EQ(engine.statusFileError(), std::nullopt);
  int told = 0;
  // Connected after the start has settled, so the counts of 1 and 2 below hold only the signals of
  // the two write results.
  engine.changed().connect([&] { ++told; });

  // An assertion rather than an expectation, because the test goes on to call this callback, which
  // must be set by then.
  ASSERT_TRUE(writer->onWrite);
  writer->onWrite(std::string("No space left on device")); // from the writer's thread, taken in on the loop
  // The result is taken in on the loop, so the error can be read only once the loop has run.
  kit.settle();
  EXPECT_EQ(engine.statusFileError(), "No space left on device");
  EXPECT_EQ(told, 1);
  writer->onWrite(std::nullopt);
  kit.settle();
  EXPECT_EQ(engine.statusFileError(), std::nullopt);
  EXPECT_EQ(told, 2);
}

} // namespace
} // namespace torvik::monitor_settings_engine_test
