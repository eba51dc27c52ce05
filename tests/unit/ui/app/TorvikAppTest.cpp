/*
 * Pins two decisions taken from the command line and the environment: whether a run is a demo, and
 * which folder, if any, receives its widget snapshot.
 */
#include "ui/app/TorvikApp.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::torvik_app_test {
namespace {

using Mode = TorvikApp::Mode;

TEST(TorvikApp, DemoModeIsChosenByTheArgumentOrTheVariableExactlyOne) {
  struct Case {
    std::vector<std::string> arguments;
    TextMap environment;
    Mode mode;
  };
  // The variable counts only as the exact text "1", so "true" and "01" stay normal.
  // "--demo-widgets" starts with "--demo" but does not select the demo by itself.
  const Case cases[] = {
      {{"torvik"}, {}, Mode::normal},
      {{"torvik", "--demo"}, {}, Mode::demo},
      {{"torvik"}, {{"TORVIK_DEMO", "1"}}, Mode::demo},
      {{"torvik"}, {{"TORVIK_DEMO", "true"}}, Mode::normal},
      {{"torvik"}, {{"TORVIK_DEMO", "01"}}, Mode::normal},
      {{"torvik", "--demo-widgets"}, {}, Mode::normal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    EXPECT_EQ(TorvikApp::modeFor(c.arguments, c.environment), c.mode);
  }
}

TEST(TorvikApp, ADemoWritesItsWidgetSnapshotApartFromANormalRunsAndOnlyWhenAsked) {
  test::TempHome home;
  const Paths paths = home.paths();
  const auto shared = paths.widgetsContainer();
  EXPECT_EQ(TorvikApp::widgetContainer(Mode::normal, {"torvik"}, paths), shared);
  EXPECT_EQ(TorvikApp::widgetContainer(Mode::demo, {"torvik", "--demo"}, paths), std::nullopt);
  const auto demo = TorvikApp::widgetContainer(Mode::demo, {"torvik", "--demo", "--demo-widgets"}, paths);
  // ASSERT, because the lines below dereference the optional. A demo without "--demo-widgets" gets
  // no folder at all.
  ASSERT_TRUE(demo);
  EXPECT_NE(*demo, shared);
  EXPECT_NE(*demo / "widget-status.json", shared / "widget-status.json");
}

} // namespace
} // namespace torvik::torvik_app_test
