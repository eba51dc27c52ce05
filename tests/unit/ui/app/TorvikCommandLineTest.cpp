/*
 * Checks the parser that turns the arguments after the program name into run, help or version, or
 * into an error text. Both tables pass an environment along with the arguments, because
 * TORVIK_DEMO can stand in for "--demo". The first table holds accepted lines, the second refused
 * ones with their exact message.
 */
#include "ui/app/TorvikCommandLine.h"

#include <gtest/gtest.h>

namespace torvik::torvik_command_line_test {
namespace {

using Action = TorvikCommandLine::Action;

TEST(TorvikCommandLine, AnswersHelpAndVersionAndRunsWithItsOwnAndQtsOptions) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    TextMap environment = {};
  };
  // When "--version" is followed by "--help", the answer is version. "--demo-widgets" passes on
  // either side of "--demo", alone when TORVIK_DEMO is "1", and next to "--help" without any demo.
  const Case cases[] = {
      {{}, Action::run},
      {{"--demo"}, Action::run},
      {{"--demo", "--demo-widgets"}, Action::run},
      {{"--demo-widgets", "--demo"}, Action::run},
      {{"--demo-widgets"}, Action::run, {{"TORVIK_DEMO", "1"}}},
      {{"--help"}, Action::help},
      {{"-h"}, Action::help},
      {{"--demo", "--help"}, Action::help},
      {{"--demo-widgets", "--help"}, Action::help},
      {{"--version"}, Action::version},
      {{"--version", "--help"}, Action::version},
      {{"--version", "--demo"}, Action::version},
      {{"-platform", "offscreen", "--demo"}, Action::run},
      {{"--platform", "wayland"}, Action::run},
      {{"-session", "10abc", "-style", "Fusion", "-reverse", "--widgetcount"}, Action::run},
      {{"-style=Fusion", "-qmljsdebugger=port:3768", "-display", ":1", "-geometry", "10x10"}, Action::run},
      {{"-qwindowtitle", "--bogus"}, Action::run}, // Qt's value, whatever it looks like
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto action = TorvikCommandLine::parse(c.arguments, c.environment);
    // The message of a refusal is printed here, and ASSERT stops before the next line reads an
    // action that a refusal does not hold.
    ASSERT_TRUE(action) << action.error();
    EXPECT_EQ(*action, c.action);
  }
}

TEST(TorvikCommandLine, RefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
    TextMap environment = {};
  };
  // Qt's option names match whole and with one or two dashes: "-platform" and "--platform" pass,
  // "---platform" and "-platformx" do not. A Qt option that needs a value but ends the line has an
  // error of its own. TORVIK_DEMO set to "0" is no demo.
  const Case cases[] = {
      {{"--bogus"}, "unknown argument: --bogus"},
      // Neither the version nor the help is a reason to pass over a word that means nothing.
      {{"--version", "--bogus"}, "unknown argument: --bogus"},
      {{"--help", "--bogus"}, "unknown argument: --bogus"},
      {{"--demo", "-h", "extra"}, "unknown argument: extra"},
      // The demo's snapshot without a demo would do nothing.
      {{"--demo-widgets"}, "--demo-widgets belongs to --demo"},
      {{"-platform", "offscreen", "--demo-widgets"}, "--demo-widgets belongs to --demo"},
      {{"--demo-widgets"}, "--demo-widgets belongs to --demo", {{"TORVIK_DEMO", "0"}}},
      {{"--demo", "-v"}, "unknown argument: -v"},
      {{"--demo=1"}, "unknown argument: --demo=1"},
      {{"somefile.json"}, "unknown argument: somefile.json"},
      {{"-platformx", "wayland"}, "unknown argument: -platformx"},
      {{"---platform", "wayland"}, "unknown argument: ---platform"},
      {{"--demo", "-platform"}, "-platform needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto action = TorvikCommandLine::parse(c.arguments, c.environment);
    ASSERT_FALSE(action);
    EXPECT_EQ(action.error(), c.error);
  }
}

} // namespace
} // namespace torvik::torvik_command_line_test
