/*
 * Checks the widget snapshot's way to disk and the rule for when widgets are asked to draw again.
 * The store writes a built snapshot to a file that must read back equal. The policy compares the
 * last drawn snapshot with the next one: displayDiffers looks at drawn content alone, while
 * reloadWanted also weighs the age of what was drawn.
 */
#include "exchange/WidgetSnapshotStore.h"

#include "exchange/WidgetReloadPolicy.h"
#include "support/StatusDocumentKit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace torvik::widget_snapshot_store_test {
namespace {

using namespace torvik::test;

// Nothing here creates the folder, so the write has to. An empty result from write means success.
TEST(WidgetSnapshotStore, WritesAPrivateFileInTheSharedFolder) {
  TempHome home;
  const auto folder = home.path() / ".local/share/torvik/widgets";
  const auto snapshot = TorvikWidgetSnapshot::build(statusDocumentOf({}), 4, 5, std::nullopt, {});
  ASSERT_FALSE(WidgetSnapshotStore::write(snapshot, folder).has_value());
  struct stat info {};
  ASSERT_EQ(::stat((folder / "widget-status.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(TorvikWidgetSnapshot::decode(home.read(".local/share/torvik/widgets/widget-status.json")).value(),
            snapshot);
}

TEST(WidgetReloadPolicy, OnlyWhatTheWidgetsDrawCausesAReload) {
  // One slow server gives a problem row to edit, and the 1 sets toolsOff so that a case can unset
  // it.
  const auto base = TorvikWidgetSnapshot::build(statusDocumentOf({statusServer("a", "slow")}), 4, 5, 1, {});
  EXPECT_TRUE(WidgetReloadPolicy::displayDiffers(std::nullopt, base));

  struct Case {
    const char* name;
    std::function<void(TorvikWidgetSnapshot&)> change;
    bool differs;
  };
  // Times, the checking flag, the interval and the schema may change without a reload. Unsetting
  // an optional number does count as a change.
  const std::vector<Case> cases = {
      {"generated", [](auto& s) { s.generated += std::chrono::seconds(5); }, false},
      {"checking", [](auto& s) { s.checking = !s.checking; }, false},
      {"interval", [](auto& s) { s.checkEverySeconds = 60; }, false},
      {"schema", [](auto& s) { s.schema = 2; }, false},
      {"first check", [](auto& s) { s.firstCheckDone = !s.firstCheckDone; }, true},
      {"problem row", [](auto& s) { s.problems[0].status = "broken"; }, true},
      {"fine count", [](auto& s) { s.fineCount += 1; }, true},
      {"tools off unset", [](auto& s) { s.toolsOff.reset(); }, true},
      {"agent count set", [](auto& s) { s.agentCount = 0; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto next = base;
    c.change(next);
    EXPECT_EQ(WidgetReloadPolicy::displayDiffers(base, next), c.differs);
  }
}

TEST(WidgetReloadPolicy, ACalmRunReloadsBeforeTheDrawnSnapshotGrowsOld) {
  auto drawn = TorvikWidgetSnapshot::build(statusDocumentOf({statusServer("a", "slow")}), 4, 5, 1, {});
  drawn.checkEverySeconds = 60; // the widgets call it old after 600 s

  struct Case {
    const char* name;
    std::function<void(TorvikWidgetSnapshot&)> change;
    bool wanted;
  };
  // With a limit of 600 s the turning point is half of it: 299 s is too early and 300 s is enough.
  // A snapshot with an earlier time asks for nothing. An interval of 200 s keeps the same limit
  // and so changes nothing, while 3600 s or no interval at all does.
  const std::vector<Case> cases = {
      {"a minute later", [](auto& s) { s.generated += std::chrono::seconds(60); }, false},
      {"just under half the limit", [](auto& s) { s.generated += std::chrono::seconds(299); }, false},
      {"half the limit", [](auto& s) { s.generated += std::chrono::seconds(300); }, true},
      {"older than the limit", [](auto& s) { s.generated += std::chrono::hours(3); }, true},
      {"an earlier time", [](auto& s) { s.generated -= std::chrono::hours(3); }, false},
      {"another interval, same limit", [](auto& s) { s.checkEverySeconds = 200; }, false},
      {"another interval and limit", [](auto& s) { s.checkEverySeconds = 3600; }, true},
      {"checks turned to manual", [](auto& s) { s.checkEverySeconds.reset(); }, true},
      {"a drawn change", [](auto& s) { s.problems.clear(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes a fresh copy, so none builds on the one before.
    auto next = drawn;
    c.change(next);
    EXPECT_EQ(WidgetReloadPolicy::reloadWanted(drawn, next), c.wanted);
  }
  // With nothing drawn yet a reload is wanted whatever the snapshot holds.
  EXPECT_TRUE(WidgetReloadPolicy::reloadWanted(std::nullopt, drawn));
}

} // namespace
} // namespace torvik::widget_snapshot_store_test
