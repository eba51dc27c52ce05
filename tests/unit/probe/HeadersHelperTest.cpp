/*
 * Checks how a helper command's printed JSON becomes HTTP headers, what the command may see of the
 * environment, and how its failures are worded. The HeadersHelperTest cases run real shell
 * commands through run() with a fixed parent environment, and a failure comes back as an error in
 * the outcome. The HeadersHelperParts cases call parse(), merge() and helperBase() directly,
 * without starting a process.
 */
#include "probe/HeadersHelper.h"

#include "platform/MonotonicClock.h"
#include "process/LiveRunners.h"
#include "process/PathResolver.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "process/ProcessRunner.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace torvik::headers_helper_test {
namespace {

// Stands in for the process environment, so the results do not depend on the machine's own
// variables. home() throws std::out_of_range if HOME is not among them.
class FixedEnvironment final : public SystemEnvironment {
public:
  explicit FixedEnvironment(TextMap variables) : m_variables(std::move(variables)) {}
  TextMap variables() const override { return m_variables; }
  std::string home() const override { return m_variables.at("HOME"); }
  std::optional<std::string> accountShell() const override { return std::nullopt; }

private:
  TextMap m_variables;
};

class HeadersHelperTest : public ::testing::Test {
protected:
  // The server name and URL are fixed. The env argument holds the entry's own variables, apart
  // from the inherited ones in system.
  ProbeOutcome<TextMap>
  run(const std::string& helper, std::chrono::seconds timeout = std::chrono::seconds(5), TextMap env = {}) {
    return HeadersHelper::run(helper, "remote", "https://mcp.example/x", env, std::nullopt, timeout,
                              services);
  }

  // Must be declared before system, whose initializer reads its path.
  test::TempHome home;
  // PATH, HOME and LC_ALL are for the helper to inherit; the API key and EDITOR are there to prove
  // that they are held back.
  FixedEnvironment system{{{"PATH", "/usr/bin:/bin"},
                           {"HOME", home.path().string()},
                           {"LC_ALL", "de_DE.UTF-8"},
                           {"OPENAI_API_KEY", "sk-never-to-a-helper"},
                           {"EDITOR", "vi"}}};
  CloneLauncher launcher;
  ProcProcessTable table;
  LiveRunners live;
  ShellEnvironment shell{system, launcher, table};
  PathResolver resolver{system, shell};
  ProcessServices processes{launcher, table, live, resolver};
  BootTimeClock clock;
  HeadersHelper::Services services{processes, clock};
};

TEST_F(HeadersHelperTest, PrintedObjectBecomesHeaders) {
  const auto headers = run(R"(printf '{"Authorization": "Bearer abc"}')");
  ASSERT_TRUE(headers.has_value()) << headers.error().description({});
  EXPECT_EQ(headers.value(), (TextMap{{"Authorization", "Bearer abc"}}));
}

TEST_F(HeadersHelperTest, HelperSeesOnlyTheReducedEnvironment) {
  // The helper prints its variables back as JSON, and the shell expands an unset one to nothing,
  // so a variable that was held back shows up as an empty string.
  const auto headers = run(
      R"(printf '{"name":"%s","url":"%s","lc":"%s","key":"%s","editor":"%s","own":"%s"}' )"
      R"("$CLAUDE_CODE_MCP_SERVER_NAME" "$CLAUDE_CODE_MCP_SERVER_URL" "$LC_ALL" "$OPENAI_API_KEY" "$EDITOR" "$OWN")",
      std::chrono::seconds(5), {{"CLAUDE_CODE_MCP_SERVER_NAME", "spoofed"}, {"OWN", "mine"}});
  ASSERT_TRUE(headers.has_value()) << headers.error().description({});
  // The entry's "spoofed" server name loses to the real one, while its other variable, OWN, gets
  // through.
  const TextMap expected{{"name", "remote"},    {"url", "https://mcp.example/x"},
                         {"lc", "de_DE.UTF-8"}, {"key", ""},
                         {"editor", ""},        {"own", "mine"}};
  EXPECT_EQ(headers.value(), expected);
}

TEST_F(HeadersHelperTest, Failures) {
  struct Case {
    const char* name;
    std::string helper;
    std::chrono::seconds timeout;
    const char* message;
  };
  // Output counts only after a clean exit, so valid JSON followed by exit 2 is still a failure. A
  // signal is reported by its bare number: kill -9 gives "exit 9", not the shell's 137. A time-out
  // of zero fails as a time-out too.
  const Case cases[] = {
      {"a number value", R"(printf '{"a": 1}')", std::chrono::seconds(5),
       "Header helper did not return JSON"},
      {"a log line first", R"(echo starting; printf '{"a": "b"}')", std::chrono::seconds(5),
       "Header helper did not return JSON"},
      {"no output", "true", std::chrono::seconds(5), "Header helper did not return JSON"},
      {"valid output, failed exit", R"(printf '{"a": "b"}'; exit 2)", std::chrono::seconds(5),
       "Header helper failed: exit 2"},
      {"killed by a signal", "kill -9 $$", std::chrono::seconds(5), "Header helper failed: exit 9"},
      {"past the time-out", "sleep 5", std::chrono::seconds(1), "Header helper timed out after 1 s"},
      {"no time at all", "sleep 5", std::chrono::seconds(0), "Header helper timed out after 0 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    const auto headers = run(c.helper, c.timeout);
    ASSERT_FALSE(headers.has_value());
    EXPECT_EQ(headers.error().description({}), c.message);
    // The margin of two seconds is less than the helper's sleep: with a time-out of 1 s the limit
    // is 3 s, so a run that waited for sleep 5 to finish would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, c.timeout + std::chrono::seconds(2));
  }
}

TEST_F(HeadersHelperTest, EmptyObjectIsSuccess) {
  // An empty object means no extra headers, unlike empty output, which is an error.
  const auto headers = run("echo '{}'");
  ASSERT_TRUE(headers.has_value());
  EXPECT_TRUE(headers.value().empty());
}

TEST(HeadersHelperParts, Parse) {
  // White space around the object is accepted.
  EXPECT_EQ(HeadersHelper::parse(" {\"a\":\"1\"}\n"), (TextMap{{"a", "1"}}));
  // The input must be exactly one object whose values are all strings: null or nested values, text
  // after the object and a trailing comma each reject the whole of it.
  for (const char* bad : {"", "[]", "\"x\"", "{\"a\":null}", "{\"a\":{}}", "{} trailing", "{\"a\":\"1\",}"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(HeadersHelper::parse(bad));
  }
}

TEST(HeadersHelperParts, MergeDropsStaticNamesTheHelperSetsInAnyCase) {
  const TextMap merged =
      HeadersHelper::merge({{"authorization", "old"}, {"X-A", "1"}}, {{"Authorization", "new"}});
  // The helper's value and its spelling of the name both win, so the two forms do not go out
  // together. X-A, which the helper does not set, stays.
  EXPECT_EQ(merged, (TextMap{{"Authorization", "new"}, {"X-A", "1"}}));
}

TEST(HeadersHelperParts, BaseKeepsOnlyTheInheritedVariables) {
  // The LC_ prefix is matched with its case, so LC_TIME is kept and lc_x dropped.
  const TextMap base = HeadersHelper::helperBase(
      {{"PATH", "p"}, {"TZ", "UTC"}, {"LC_TIME", "C"}, {"lc_x", "no"}, {"AWS_SECRET", "s"}, {"HOME", "/h"}});
  EXPECT_EQ(base, (TextMap{{"HOME", "/h"}, {"LC_TIME", "C"}, {"PATH", "p"}, {"TZ", "UTC"}}));
}

} // namespace
} // namespace torvik::headers_helper_test
