#include "ui/app/TorvikCommandLine.h"

#include <gtest/gtest.h>

namespace torvik::torvik_command_line_test {
namespace {

using Action = TorvikCommandLine::Action;

TEST(TorvikCommandLine, AnswersHelpAndVersionAndRunsWithItsOwnAndQtsOptions) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
  };
  const Case cases[] = {
      {{}, Action::run},
      {{"--demo"}, Action::run},
      {{"--demo", "--demo-widgets"}, Action::run},
      {{"--demo-widgets"}, Action::run},
      {{"--help"}, Action::help},
      {{"-h"}, Action::help},
      {{"--demo", "--help", "--bogus"}, Action::help},
      {{"--version"}, Action::version},
      {{"--version", "--help"}, Action::version},
      {{"-platform", "offscreen", "--demo"}, Action::run},
      {{"--platform", "wayland"}, Action::run},
      {{"-session", "10abc", "-style", "Fusion", "-reverse", "--widgetcount"}, Action::run},
      {{"-style=Fusion", "-qmljsdebugger=port:3768", "-display", ":1", "-geometry", "10x10"}, Action::run},
      {{"-qwindowtitle", "--bogus"}, Action::run}, // Qt's value, whatever it looks like
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto action = TorvikCommandLine::parse(c.arguments);
    ASSERT_TRUE(action) << action.error();
    EXPECT_EQ(*action, c.action);
  }
}

TEST(TorvikCommandLine, RefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown argument: --bogus"},
      {{"--demo", "-v"}, "unknown argument: -v"},
      {{"--demo=1"}, "unknown argument: --demo=1"},
      {{"somefile.json"}, "unknown argument: somefile.json"},
      {{"-platformx", "wayland"}, "unknown argument: -platformx"},
      {{"---platform", "wayland"}, "unknown argument: ---platform"},
      {{"--demo", "-platform"}, "-platform needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto action = TorvikCommandLine::parse(c.arguments);
    ASSERT_FALSE(action);
    EXPECT_EQ(action.error(), c.error);
  }
}

} // namespace
} // namespace torvik::torvik_command_line_test
