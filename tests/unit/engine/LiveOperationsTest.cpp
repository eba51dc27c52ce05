/*
 * Checks two parts of the live discovery: that yul is asked while the configuration files are
 * read, and that yul is listed as an installed agent just while its access flag is set. The first
 * test hands in two callbacks that wait for each other, the second changes the flag and the home
 * between calls to the same operations.
 */
#include "engine/LiveOperations.h"

#include "support/ProcessTestServices.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "unit/probe/FakeHTTPClient.h"

#include <atomic>
#include <gtest/gtest.h>

namespace torvik::live_operations_test {
namespace {

using namespace std::chrono_literals;

ServerConfig named(const std::string& name) {
  ServerConfig config;
  config.id = name;
  config.name = name;
  return config;
}

std::vector<std::string> namesOf(const ConfigList& configs) {
  std::vector<std::string> names;
  for (const auto& config : configs) {
    names.push_back(config.name);
  }
  return names;
}

TEST(DiscoverOffMainThread, AsksTheYulAgentWhileTheFilesAreReadAndListsItsEntriesLast) {
  // Each side waits until the other has begun: only a discovery that runs both at once finishes
  // with both flags seen (one that runs them in turn gives up on its wait and is caught below).
  std::atomic<bool> yulBegun = false;
  // Both flags cross between the two sides and so are atomic; the plain bools are written by one
  // side each and read after the call has returned.
  std::atomic<bool> readBegun = false;
  bool yulSawRead = false;
  bool readSawYul = false;
  const ConfigList configs = discoverOffMainThread(
      [&] {
        yulBegun = true;
        // The own flag is raised before waiting, otherwise both sides would sit out the 30
        // seconds.
        yulSawRead = test::waitUntil([&] { return readBegun.load(); }, 30s);
        return ConfigList{named("from-yul")};
      },
      [&] {
        readBegun = true;
        readSawYul = test::waitUntil([&] { return yulBegun.load(); }, 30s);
        return ConfigList{named("file-a"), named("file-b")};
      });
  EXPECT_TRUE(yulSawRead);
  EXPECT_TRUE(readSawYul);
  // The order is fixed by kind of source, not by which side finishes first.
  EXPECT_EQ(namesOf(configs), (std::vector<std::string>{"file-a", "file-b", "from-yul"}));
}

TEST(LiveOperations, TheInstalledAgentsWithoutServersEndWithYulWhileItAsksForAccess) {
  test::TempHome home;
  test::ProcessTestServices processes(home.path());
  test::ManualClock clock;
  test::FakeHTTPClient http(clock);
  YulSource::AccessFlag access;
  const MonitorOperations ops =
      liveOperations(LiveServices{home.paths(), processes.processes, processes.shell, http, clock, access});
  using Names = std::vector<std::string>;
  EXPECT_EQ(ops.findInstalledEmptyAgents({}), Names{});
  // The operations were built before this change, so they must consult the shared flag at each
  // call and not keep its first value.
  access.set(true);
  EXPECT_EQ(ops.findInstalledEmptyAgents({}), Names{"yul"}) << "yul keeps no file that marks it installed";
  // An empty settings object marks the agent as installed while naming no server.
  home.write(".grokbot/settings.json", "{}");
  EXPECT_EQ(ops.findInstalledEmptyAgents({}), (Names{"Grok Bot", "yul"}));
  access.set(false);
  EXPECT_EQ(ops.findInstalledEmptyAgents({}), Names{"Grok Bot"})
      << "yul answered, with its list or not at all";
}

} // namespace
} // namespace torvik::live_operations_test
