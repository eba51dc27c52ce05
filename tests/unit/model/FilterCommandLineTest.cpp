/*
 * Checks that wrapping a command in a filter call and parsing it back are inverse steps, and that
 * the parser refuses anything not in that exact shape.
 */
#include "model/FilterCommandLine.h"

#include <gtest/gtest.h>

namespace torvik::filter_command_line_test {
namespace {

TEST(FilterCommandLine, WrappedArgumentsReadBackAsTheInvocation) {
  // The server's own arguments contain a "--" too. Parsing must stop at the first one, after the
  // file, and leave the second in place; splitting at the last would lose "npx" as the command.
  const auto wrapped = FilterCommandLine::wrappedArguments("/h/hide.json", "npx", {"-y", "--", "server"});
  EXPECT_EQ(wrapped, (std::vector<std::string>{"filter", "--hide-file", "/h/hide.json", "--", "npx", "-y",
                                               "--", "server"}));
  EXPECT_EQ(FilterCommandLine::invocation(wrapped),
            (FilterCommandLine::Invocation{"/h/hide.json", "npx", {"-y", "--", "server"}}));
}

TEST(FilterCommandLine, AnythingElseIsNoInvocation) {
  // In order: nothing at all, no "--" separator, the file joined with "=", an empty file, an empty
  // command, and another subcommand. Each gives nullopt and not a half-filled invocation.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"filter", "--hide-file", "x.json", "cat"},
      {"filter", "--hide-file=x.json", "--", "cat"},
      {"filter", "--hide-file", "", "--", "cat"},
      {"filter", "--hide-file", "x.json", "--", ""},
      {"proxy", "--hide-file", "x.json", "--", "cat"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    EXPECT_EQ(FilterCommandLine::invocation(arguments), std::nullopt);
  }
}

} // namespace
} // namespace torvik::filter_command_line_test
