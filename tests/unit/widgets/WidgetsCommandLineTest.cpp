/*
 * Checks the command-line parser of the widgets through two tables, one of argument lists it must
 * accept and one of lists it must refuse. Each row goes through `WidgetsCommandLine::parse`, whose
 * result tests as true when it holds a command and otherwise carries an error text. A separate
 * test searches the usage text for the options.
 */
#include "widgets/core/WidgetsCommandLine.h"

#include <gtest/gtest.h>

namespace torvik::widgets_command_line_test {
namespace {

TEST(WidgetsCommandLine, ReadsWhatToDo) {
  using Action = WidgetsCommand::Action;
  // `kind` and `family` are compared only when `action` is `add`; in the other rows they are
  // fillers. With no `--family`, `status` is expected to come out small and `problems` medium.
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    bool demo;
    WidgetKind kind;
    WidgetFamily family;
  };
  const auto small = WidgetFamily::systemSmall;
  const auto medium = WidgetFamily::systemMedium;
  const std::vector<Case> cases = {
      {{}, Action::show, false, WidgetKind::status, small},
      {{"--demo"}, Action::show, true, WidgetKind::status, small},
      {{"--add", "status"}, Action::add, false, WidgetKind::status, small},
      {{"--add", "problems"}, Action::add, false, WidgetKind::problems, medium},
      {{"--family", "medium", "--add", "agents", "--demo"}, Action::add, true, WidgetKind::agents, medium},
      {{"--add", "agents", "--family", "small"}, Action::add, false, WidgetKind::agents, small},
      {{"--render", "shots"}, Action::render, false, WidgetKind::status, small},
      {{"--gallery"}, Action::gallery, false, WidgetKind::status, small},
      {{"--demo", "--gallery"}, Action::gallery, true, WidgetKind::status, small},
      {{"--add", "nonsense", "-h"}, Action::help, false, WidgetKind::status, small},
      {{"--version"}, Action::version, false, WidgetKind::status, small},
      // Read left to right: whichever of the two comes first decides.
      {{"--version", "--help"}, Action::version, false, WidgetKind::status, small},
      {{"--help", "--version"}, Action::help, false, WidgetKind::status, small},
      {{"--render", "x", "--version"}, Action::version, false, WidgetKind::status, small},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto command = WidgetsCommandLine::parse(c.arguments);
    // Has to be an ASSERT, since the lines below dereference `command`. It ends the whole test, so
    // later rows don't run after a failed parse.
    ASSERT_TRUE(command) << command.error();
    EXPECT_EQ(command->action, c.action);
    EXPECT_EQ(command->demo, c.demo);
    if (c.action == Action::add) {
      EXPECT_EQ(command->kind, c.kind);
      EXPECT_EQ(command->family, c.family);
    }
  }
  EXPECT_EQ(WidgetsCommandLine::parse({"--render", "a b"})->renderFolder, "a b");
}

TEST(WidgetsCommandLine, TheHelpHasALineForEveryOption) {
  const std::string usage = WidgetsCommandLine::usage();
  // The leading newline and two spaces tie each option to the start of its own line, so a mention
  // inside a sentence doesn't count.
  for (const char* line : {"\n  --demo ", "\n  --gallery ", "\n  --add ", "\n  --family ", "\n  --render ",
                           "\n  --version ", "\n  -h, --help "}) {
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  }
}

TEST(WidgetsCommandLine, RefusesWhatItCannotDo) {
  // A help or version request doesn't excuse a later bad argument: `--help --bogus` is refused. An
  // unknown kind is forgiven beside `-h`, as the accepted `--add nonsense -h` shows, but an
  // `--add` with no value is not.
  const std::vector<std::vector<std::string>> cases = {
      {"--add"},
      {"--add", "weather"},
      {"--add", "status", "--family", "medium"},
      {"--add", "problems", "--family", "small"},
      {"--add", "agents", "--family", "large"},
      {"--family", "small"},
      {"--add", "status", "--add", "agents"},
      {"--render"},
      {"--render", ""},
      {"--render", "x", "--add", "status"},
      {"--verbose"},
      {"-v"},
      {"--version=1"},
      {"--version", "--bogus"},
      {"--help", "--bogus"},
      {"-h", "--add"},
      {"--render", "x", "--version", "--bogus"},
      {"--gallery", "--add", "status"},
      {"--render", "x", "--gallery"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const auto command = WidgetsCommandLine::parse(arguments);
    ASSERT_FALSE(command);
    // A refusal must also say something; the wording is left open.
    EXPECT_FALSE(command.error().empty());
  }
}

} // namespace
} // namespace torvik::widgets_command_line_test
