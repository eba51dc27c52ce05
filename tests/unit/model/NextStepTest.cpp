#include "model/NextStep.h"

#include "WordingFixtures.h"

#include <gtest/gtest.h>

namespace torvik::next_step_test {
namespace {

using test::source;

constexpr const char* kRunToSeeWhy = "Run its command in Terminal to see why.";
constexpr const char* kCheckAddressAndUp = "Check the address, and that the server is up.";

TEST(NextStep, ReasonRulesApplyInOrderToTheHead) {
  struct Case {
    const char* reason;
    bool remote;
    const char* advice;
  };
  const Case cases[] = {
      {"Not checked: no command or url in the config", false,
       "Add a command or url to this entry, or remove it."},
      {"Spawn error: Missing command", false, "Add a command or url to this entry, or remove it."},
      {"Signed in by the agent", true, "Nothing to do unless the agent fails too: then sign in again there."},
      {"Uses ${TOKEN}, which is not set", false,
       "Nothing to do unless the agent fails too: then set the variable where it runs."},
      {"Needs authentication (HTTP 401)", true,
       "The token in the config is old or wrong: sign in again in the agent."},
      {"Spawn error: Command not found: ./run.sh (a relative path)", false,
       "Write the full path in the config."},
      {"Spawn error: Command not found: uvx", false, "Install it, or write the full path in the config."},
      {"Spawn error: Command not found: uvx \u2014 a relative path", false,
       "Install it, or write the full path in the config."},
      {"Spawn error: Not executable: /x", false,
       "Make the file executable, or point the config at the right one."},
      {"Spawn error: Permission denied", false, kRunToSeeWhy},
      {"Non-zero exit (1)", false,
       "Run its command in Terminal to see why: usually a missing key or package."},
      {"Non-zero exit (1) \u2014 Error: API_KEY missing", false,
       "Read its error above: usually a missing key or package."},
      {"Exited after start (0)", false, "Run its command in Terminal to see why it quits."},
      {"Timed out after 20s", true, "Check again. If it stays slow, see whether the server is up."},
      {"Timed out after 20s", false, "Check again. If it stays slow, run its command in Terminal."},
      {"Timed out after 20s \u2014 still loading", true,
       "Check again. If it stays slow, see whether the server is up."},
      {"Handshake rejected: bad version", false, "Read its error above: often the server needs an update."},
      {"Invalid URL: ht!tp", true, "Fix the address in the config."},
      {"  \n Invalid URL: x", true, "Fix the address in the config."},
      {"Protocol error: not JSON", true, "Check that this really is an MCP server, and update it if it is."},
      {"No response from server", true, kCheckAddressAndUp},
      {"No response from server", false, "Run its command in Terminal to see whether it starts."},
      {"Header helper exited with 1", true,
       "Run the config's headersHelper in Terminal to see why it fails."},
      {"HTTP 503: unavailable", true, "The trouble is on the server's side: check again later."},
      {"HTTP 404", true, "Check the address in the config."},
      {"Something else", true, kCheckAddressAndUp},
      {"Something else", false, kRunToSeeWhy},
      {"", true, kCheckAddressAndUp},
      {"", false, kRunToSeeWhy},
      {"timed out after 20s", false, kRunToSeeWhy},
      {"x \u2014 Timed out", false, kRunToSeeWhy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(NextStep::line(c.reason, c.remote), c.advice);
  }
}

TEST(NextStep, GroupAdviceComesFromItsFirstIssueOrItsDifferences) {
  using HS = HealthState;
  struct Case {
    const char* name;
    HS state;
    std::vector<ServerIssue> issues;
    TransportKind remoteSource;
    bool differs;
    bool drops;
    std::optional<std::string> advice;
  };
  const std::vector<ServerIssue> timeouts = {{"Cursor", "Timed out after 20s", ""}, {"Zed", "HTTP 404", ""}};
  const Case cases[] = {
      {"broken, local", HS::broken, timeouts, TransportKind::stdio, false, false,
       "Check again. If it stays slow, run its command in Terminal."},
      {"degraded, one remote source", HS::degraded, timeouts, TransportKind::sse, false, false,
       "Check again. If it stays slow, see whether the server is up."},
      {"broken without issues", HS::broken, {}, TransportKind::stdio, false, false, std::nullopt},
      {"healthy and set up differently",
       HS::healthy,
       {},
       TransportKind::stdio,
       true,
       false,
       "Compare the setups, then fix the odd one or Mark as intended."},
      {"healthy, different, with session drops",
       HS::healthy,
       {},
       TransportKind::stdio,
       true,
       true,
       std::nullopt},
      {"healthy with session drops", HS::healthy, {}, TransportKind::stdio, false, true, std::nullopt},
      {"paused", HS::paused, timeouts, TransportKind::stdio, true, false, std::nullopt},
      {"needs its app", HS::needsApp, timeouts, TransportKind::stdio, true, false, std::nullopt},
      {"unknown", HS::unknown, timeouts, TransportKind::stdio, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerGroup group;
    group.state = c.state;
    group.issues = c.issues;
    group.sources = {source("Cursor"), source("Zed", c.remoteSource)};
    if (c.differs) {
      group.differs = {{"Zed", "x"}};
    }
    if (c.drops) {
      group.sessionDrops = {{"/p", test::at(0)}};
    }
    EXPECT_EQ(NextStep::line(group), c.advice);
  }
}

} // namespace
} // namespace torvik::next_step_test
