/*
 * Checks how a list of arguments is matched against a table of known options. Reading gives either
 * the options in the order they were typed, each with its value, or one error text for the whole
 * list.
 */
#include "platform/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace torvik::command_line_options_test {
namespace {

using CommandLineOptions::Given;
using CommandLineOptions::Option;

// The second member, when true, marks an option that takes the argument after it as its value.
constexpr Option kOptions[] = {{"--help"}, {"--demo"}, {"--add", true}, {"--render", true}};

TEST(CommandLineOptions, ReadsOptionsInOrderWithTheirValues) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<Given> given;
  };
  // A value is taken as it comes: in `--add --demo` the second word is the value of the first, and
  // an empty string counts as a value. Options without a value may repeat.
  const Case cases[] = {
      {{}, {}},
      {{"--demo", "--add", "x y", "--demo"}, {{"--demo", ""}, {"--add", "x y"}, {"--demo", ""}}},
      {{"--add", "--demo"}, {{"--add", "--demo"}}},
      {{"--render", ""}, {{"--render", ""}}},
      {{"--help", "--demo", "--help"}, {{"--help", ""}, {"--demo", ""}, {"--help", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto given = CommandLineOptions::read(c.arguments, kOptions);
    ASSERT_TRUE(given) << given.error();
    EXPECT_EQ(*given, c.given);
  }
}

TEST(CommandLineOptions, RefusesWhatIsNotAnOptionOrLacksItsValue) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // Names must match exactly, so another case or a joined `=1` makes an argument unknown. An
  // earlier `--help` does not excuse a later mistake, and an option with a value may appear once.
  const Case cases[] = {
      {{"--bogus", "--help"}, "unknown argument: --bogus"},
      {{"--help", "--bogus"}, "unknown argument: --bogus"},
      {{"--help", "--add"}, "--add needs a value"},
      {{"demo"}, "unknown argument: demo"},
      {{"--demo=1"}, "unknown argument: --demo=1"},
      {{"--DEMO"}, "unknown argument: --DEMO"},
      {{""}, "unknown argument: "},
      {{"--demo", "--add"}, "--add needs a value"},
      {{"--add", "a", "--add", "b"}, "--add is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const auto given = CommandLineOptions::read(c.arguments, kOptions);
    ASSERT_FALSE(given);
    EXPECT_EQ(given.error(), c.error);
  }
}

} // namespace
} // namespace torvik::command_line_options_test
