// The status document of the engine's state, as both writers and the panel read it.
#include "exchange/EngineStatus.h"

#include "../engine/EngineTestKit.h"

#include <gtest/gtest.h>

namespace torvik::engine_status_test {
namespace {

using namespace std::chrono_literals;
using test::EngineKit;

TEST(EngineStatus, OneDocumentServesEveryReaderUntilTheEnginePublishesAChangeOrASecondBegins) {
  EngineKit kit;
  kit.discovered = {test::entry("alpha"), test::entry("beta")};
  kit.results["beta"] = test::failed("Non-zero exit (1)");
  HealthMonitor& engine = kit.make();
  kit.startAndSettle();
  EngineStatus::Sources sources = EngineStatus::sourcesOf(engine, kit.defaults.get(), 1, "1.0");
  int builds = 0;
  sources.groups = [&]() -> const std::vector<ServerGroup>& {
    ++builds;
    return engine.groups();
  };
  const Date start = std::chrono::floor<std::chrono::seconds>(kit.wallNow());

  // The status file's writer and the widgets' writer fire together: one document for both.
  const TorvikStatus first = EngineStatus::snapshot(engine, sources, start + 100ms);
  const TorvikWidgetSnapshot widgets = EngineStatus::widgetSnapshot(engine, sources, start + 300ms);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(widgets.problemCount, 1);
  EXPECT_EQ(first.counts.broken, 1);

  // A published change is in the next document, within the same second too.
  engine.setPinned(true, "alpha");
  const TorvikStatus pinned = EngineStatus::snapshot(engine, sources, start + 400ms);
  EXPECT_EQ(builds, 2);
  const auto alpha = std::find_if(pinned.servers.begin(), pinned.servers.end(),
                                  [](const TorvikStatus::Server& server) { return server.name == "alpha"; });
  ASSERT_NE(alpha, pinned.servers.end());
  EXPECT_TRUE(alpha->pinned);

  // A new second is a new document: its time is written to the second.
  const TorvikStatus later = EngineStatus::snapshot(engine, sources, start + 1s);
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(later.generated, start + 1s);

  // Sources without a shared document build one for every reader.
  sources.last.reset();
  EngineStatus::snapshot(engine, sources, start + 1s);
  EngineStatus::widgetSnapshot(engine, sources, start + 1s);
  EXPECT_EQ(builds, 5);
}

} // namespace
} // namespace torvik::engine_status_test
