/*
 * Checks what the engine derives from its servers per name: the groups, their combined state, the
 * differences between agents and the agents that have no server. Each test runs a first pass,
 * changes one input such as a mark, a pause or the session drops, and reads the groups again. The
 * groups are cached, so the tests also look at when that cache is kept and when it is given up.
 */
#include "EngineTestKit.h"
#include "engine/HealthMonitor.h"
#include "model/AppPreferences.h"

#include <gtest/gtest.h>

namespace torvik::health_monitor_groups_test {
namespace {

using test::EngineKit;
using test::entry;
using test::failed;
using test::RecordingWriter;

TEST(HealthMonitorGroups, FollowTheServersTheHiddenMarksAndTheSessionDrops) {
  EngineKit kit;
  // The names differ in case and the commands differ too, which gives one group, named after the
  // first entry, with two variants.
  kit.discovered = {entry("flaky"), entry("Flaky", "other", "Cursor", "/agents/cursor.json")};
  kit.results["flaky"] = failed("Timed out after 20s", true);
  const SessionDropsByName lost = {{"flaky", {{"/work/project", EngineKit::kStart}}}};
  kit.drops = lost;
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  ASSERT_EQ(engine.groups().size(), 1u);
  const ServerGroup& group = engine.groups()[0];
  EXPECT_EQ(group.name, "flaky");
  EXPECT_EQ(group.state, HealthState::degraded);
  EXPECT_EQ(group.variantCount, 2);
  EXPECT_EQ(group.sessionDrops, lost.at("flaky")) << "Claude Code declares it";
  EXPECT_EQ(engine.aggregate(), AggregateState::degradedOrUnknown);
  engine.setHidden(true, "FLAKY");
  EXPECT_EQ(engine.aggregate(), AggregateState::allHealthy) << "only hidden groups are left";

  engine.setPaused(true, "flaky");
  // Reading the groups here also fills the cache that the check after the next refresh expects to
  // find. With the server paused, that refresh brings no result that could change it.
  ASSERT_EQ(engine.groups()[0].state, HealthState::paused);
  engine.refreshAll(); // nothing to probe, the same drops
  kit.settle();
  EXPECT_TRUE(engine.hasCachedGroups()) << "equal drops and servers rebuild nothing";
  kit.drops.clear();
  engine.refreshAll();
  kit.settle();
  EXPECT_FALSE(engine.hasCachedGroups());
  EXPECT_TRUE(engine.groups()[0].sessionDrops.empty());
}

TEST(HealthMonitorGroups, DifferencesMarkedAsIntendedAreStoredAndPublished) {
  EngineKit kit;
  kit.discovered = {entry("fs", "npx-one"), entry("fs", "npx-two", "Cursor", "/agents/cursor.json")};
  HealthMonitor& engine = kit.make();
  auto writer = std::make_shared<RecordingWriter>();
  engine.setStatusWriter(writer);
  kit.startAndSettle();
  ASSERT_EQ(engine.groups()[0].differs.size(), 2u) << "no majority: both agents differ";
  std::vector<MonitorField> told;
  // Connected after the first pass, and the writer's counter is reset as well, so that both record
  // nothing but the effects of the marks.
  engine.changed().connect([&](MonitorField field) { told.push_back(field); });
  writer->scheduled = 0;

  // The mark is set as FS and removed as fs, so it has to be matched without regard to case.
  // Marking moves both differences to the acknowledged list, and unmarking brings them back.
  engine.setDifferentOnPurpose(true, "FS");
  EXPECT_TRUE(engine.groups()[0].differs.empty());
  EXPECT_EQ(engine.groups()[0].acknowledgedDiffers.size(), 2u);
  EXPECT_EQ(AppPreferences::loadDiffersAcknowledged(*kit.defaults), engine.differsAcknowledged());
  EXPECT_EQ(told, std::vector<MonitorField>{MonitorField::differsAcknowledged});
  EXPECT_EQ(writer->scheduled, 1);

  engine.setDifferentOnPurpose(true, "fs");   // already recorded
  engine.setDifferentOnPurpose(false, "git"); // never marked
  EXPECT_EQ(told.size(), 1u) << "nothing changed, nobody is told";
  EXPECT_EQ(writer->scheduled, 1);

  engine.setDifferentOnPurpose(false, "fs");
  EXPECT_EQ(engine.groups()[0].differs.size(), 2u);
  EXPECT_TRUE(AppPreferences::loadDiffersAcknowledged(*kit.defaults).empty());
}

TEST(HealthMonitorGroups, InstalledAgentsWithoutServersAreThoseNoGroupNames) {
  EngineKit kit;
  auto ops = kit.operations();
  // Cursor is reported as empty although an entry names it, so the engine has to take it out
  // against its groups and leave Grok.
  ops.findInstalledEmptyAgents = [](std::stop_token) { return std::vector<std::string>{"Cursor", "Grok"}; };
  kit.discovered = {entry("fs", "", "Cursor", "/agents/cursor.json")};
  HealthMonitor& engine = kit.make(std::move(ops));
  kit.startAndSettle();
  EXPECT_EQ(engine.serverlessAgents(), std::vector<std::string>{"Grok"});
}

} // namespace
} // namespace torvik::health_monitor_groups_test
