#include "probe/StdioProbe.h"

#include "platform/FileIO.h"
#include "platform/MonotonicClock.h"
#include "support/ManualExecutor.h"
#include "support/ProbeTestServices.h"
#include "support/RunnerTestKit.h"
#include "support/SteppedClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace torvik::stdio_probe_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::SteppedClock;

// The lines of a file that fixtures append to; none when it does not exist yet.
std::size_t linesIn(const std::string& path) {
  const auto text = FileIO::readRegularFile(path);
  return text ? static_cast<std::size_t>(std::count(text->begin(), text->end(), '\n')) : 0;
}

struct ProbeKit : test::BasicRunnerKit<test::ProbeTestServices> {
  ProbeResult probe(const ServerConfig& config, std::chrono::milliseconds timeout, bool fetchTools = true) {
    return StdioProbe::probe(config, fetchTools, timeout, services.probe);
  }
  ProbeResult probeFixture(const std::string& name,
                           std::vector<std::string> args = {},
                           std::chrono::milliseconds timeout = 5s) {
    return probe(test::ProbeTestServices::server(test::fixtureServer(name), std::move(args)), timeout);
  }
  // Probes a fixture whose deadlines run on a clock that stands still until the test moves it:
  // attempt n runs out of time only once the fixture has added its n-th line to `said`, however
  // slowly a busy machine runs it. With no attempt to run out, no deadline passes at all.
  ProbeResult probeSaying(const std::string& name,
                          std::vector<std::string> args,
                          std::chrono::milliseconds timeout,
                          const std::string& said,
                          std::size_t attemptsThatRunOut) {
    SteppedClock clock;
    const StdioProbe::Services stepped{services.processes, clock};
    auto probing = std::async(std::launch::async, [&] {
      return StdioProbe::probe(test::ProbeTestServices::server(test::fixtureServer(name), std::move(args)),
                               true, timeout, stepped);
    });
    for (std::size_t attempt = 1; attempt <= attemptsThatRunOut; ++attempt) {
      // Generous: a flood's teardown under a sanitizer on a busy machine takes its time.
      if (!test::waitUntil([&] { return linesIn(said) >= attempt; }, test::kPatience * 6)) {
        ADD_FAILURE() << "the fixture never said its line in attempt " << attempt;
        break;
      }
      // The probe asks the time only before it waits for a message, so once it has asked after the
      // line, what the fixture wrote before the line is read before the moved time is seen: a
      // probe that a sanitizer slows must not find its time run out with the answer unread.
      const std::size_t before = clock.asked();
      const bool asked = test::waitUntil(
          [&] { return clock.asked() > before || probing.wait_for(0s) == std::future_status::ready; },
          test::kPatience * 6);
      if (!asked) {
        ADD_FAILURE() << "the probe never asked the time after the fixture's line in attempt " << attempt;
        break;
      }
      clock.step(timeout);
    }
    if (probing.wait_for(test::kPatience * 6) != std::future_status::ready) {
      ADD_FAILURE() << "the probe did not end";
    }
    clock.step(std::chrono::hours(1)); // whatever went wrong, the probe ends
    return probing.get();
  }
  void expectNothingLeft() {
    EXPECT_TRUE(services.marker.survivors().empty());
    EXPECT_TRUE(test::unreapedChildren().empty());
    EXPECT_EQ(services.live.count(), 0u);
  }
};

std::vector<std::string> toolNames(const ProbeResult& result) {
  std::vector<std::string> names;
  for (const auto& tool : result.tools.value_or(std::vector<MCPToolInfo>{})) {
    names.push_back(tool.name);
  }
  return names;
}

TEST(StdioProbe, HealthyServersOfEveryFraming) {
  struct Case {
    const char* server;
    std::vector<std::string> tools;
  };
  const Case cases[] = {
      {"healthy.sh", {"echo", "add"}},
      {"content-length.sh", {"framed_tool"}},
      {"log-noise.sh", {"quiet"}},
      {"version-retry.sh", {"modern"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    ProbeKit kit;
    const auto result = kit.probeFixture(c.server);
    EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
    EXPECT_EQ(result.failureReason, std::nullopt);
    EXPECT_EQ(toolNames(result), c.tools);
    EXPECT_FALSE(result.transientFailure);
    EXPECT_EQ(result.slowStartSeconds, std::nullopt);
    kit.expectNothingLeft();
  }
}

TEST(StdioProbe, KeepsToolDescriptions) {
  ProbeKit kit;
  const auto result = kit.probeFixture("healthy.sh");
  ASSERT_TRUE(result.tools);
  EXPECT_EQ(result.tools->front(), (MCPToolInfo{"echo", "Echoes the input"}));
}

TEST(StdioProbe, SaysInOneLineWhyAServerFailed) {
  struct Case {
    const char* server;
    std::string reason;
  };
  const Case cases[] = {
      {"rejects-handshake.sh", "Handshake rejected: Unsupported client torvik"},
      {"exits-nonzero.sh",
       "Non-zero exit (1) \u2014 npm ERR! code ENOENT Error: Cannot find module '/missing/index.js'"},
      {"exits-after-start.sh", "Exited after start (1) \u2014 panic: database connection lost"},
      {"kills-itself.sh", "No response from server \u2014 about to crash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    ProbeKit kit;
    const auto result = kit.probeFixture(c.server);
    EXPECT_EQ(result.state, HealthState::broken);
    EXPECT_EQ(result.failureReason, c.reason);
    EXPECT_FALSE(result.transientFailure);
    EXPECT_EQ(result.tools, std::nullopt);
    kit.expectNothingLeft();
  }
}

TEST(StdioProbe, FailsToStartWithoutAChild) {
  ProbeKit kit;
  ServerConfig missing = test::ProbeTestServices::server("");
  missing.command.reset();
  EXPECT_EQ(kit.probe(missing, 5s).failureReason, "Spawn error: Missing command");
  EXPECT_EQ(kit.probe(test::ProbeTestServices::server("no-such-mcp-server-4711"), 5s).failureReason,
            "Spawn error: Command not found: no-such-mcp-server-4711");
  kit.expectNothingLeft();
}

TEST(StdioProbe, RetriesOnceAfterTimeoutAndReportsTheTimeOut) {
  ProbeKit kit;
  // Each attempt runs out of time once the server has said what the reason quotes.
  const std::string said = (kit.home.path() / "said").string();
  const auto result = kit.probeSaying("silent.sh", {said}, 200ms, said, 2);
  EXPECT_EQ(linesIn(said), 2u) << "two attempts";
  EXPECT_EQ(result.state, HealthState::broken);
  EXPECT_EQ(result.failureReason, "Timed out after 0.2s \u2014 Waiting for an access token...");
  EXPECT_TRUE(result.transientFailure);
  kit.expectNothingLeft();
}

TEST(StdioProbe, RetriesOnceAfterTimeoutAndReportsSlowStart) {
  ProbeKit kit;
  // The first start runs out of time once it has begun to hang; the second has all the time it
  // takes, however loaded the machine.
  const auto marker = (kit.home.path() / "first-start-done").string();
  const auto result = kit.probeSaying("slow-first-start.sh", {marker}, 2s, marker, 1);
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  EXPECT_EQ(toolNames(result), (std::vector<std::string>{"echo", "add"}));
  EXPECT_EQ(result.slowStartSeconds, 2.0) << "the first attempt's time, not the time it would hang";
  kit.expectNothingLeft();
}

TEST(StdioProbe, AnErrorWithoutAReadableIdWinsOverTheTimeOut) {
  ProbeKit kit;
  // The time runs out once the error has been written.
  const std::string said = (kit.home.path() / "said").string();
  const auto result = kit.probeSaying("null-id-error.sh", {said}, 5s, said, 1);
  EXPECT_EQ(result.state, HealthState::broken);
  EXPECT_EQ(result.failureReason, "Protocol error: Invalid request id");
  EXPECT_FALSE(result.transientFailure) << "no second attempt";
  EXPECT_EQ(linesIn(said), 1u);
  kit.expectNothingLeft();
}

TEST(StdioProbe, WithoutToolsSendsNoToolList) {
  ProbeKit kit;
  // This server fails on tools/list; without the list it is healthy.
  const auto result =
      kit.probe(test::ProbeTestServices::server(test::fixtureServer("exits-after-start.sh")), 5s, false);
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  EXPECT_EQ(result.tools, std::nullopt);
  kit.expectNothingLeft();
}

TEST(StdioProbe, NothingOfAStubbornTreeSurvives) {
  struct Case {
    const char* mode;
    std::size_t attemptsThatRunOut; // silent: each once the whole tree is there
    HealthState state;
  };
  for (const Case c : {Case{"answer", 0, HealthState::healthy}, Case{"silent", 2, HealthState::broken}}) {
    SCOPED_TRACE(c.mode);
    ProbeKit kit;
    const std::string said = (kit.home.path() / "said").string();
    const auto result = kit.probeSaying("stubborn-tree.sh", {c.mode, said}, 2s, said, c.attemptsThatRunOut);
    EXPECT_EQ(result.state, c.state);
    kit.expectNothingLeft();
  }
}

TEST(StdioProbe, AHealthyServerIsTornDownInTheBackgroundOnceItsResultIsKnown) {
  struct Case {
    const char* server;
    std::vector<std::string> args;
  };
  const Case cases[] = {{"healthy.sh", {}}, {"stubborn-tree.sh", {"answer"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    ProbeKit kit;
    test::ManualExecutor teardown;
    const StdioProbe::Services services{kit.services.processes, kit.services.clock, &teardown};
    const auto result = StdioProbe::probe(
        test::ProbeTestServices::server(test::fixtureServer(c.server), c.args), true, 5s, services);
    EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
    EXPECT_EQ(teardown.queued(), 1u);
    EXPECT_EQ(kit.services.live.count(), 1u) << "the probe returned before its server's end";
    teardown.runAll();
    kit.expectNothingLeft();
  }
}

TEST(StdioProbe, ATeardownLeftInTheQueueStillLeavesNothing) {
  ProbeKit kit;
  {
    test::ManualExecutor teardown;
    const StdioProbe::Services services{kit.services.processes, kit.services.clock, &teardown};
    const auto server = test::ProbeTestServices::server(test::fixtureServer("healthy.sh"));
    EXPECT_EQ(StdioProbe::probe(server, true, 5s, services).state, HealthState::healthy);
  } // the queued job is dropped, and its server killed with it
  kit.expectNothingLeft();
}

TEST(StdioProbe, AFailingServerIsTornDownBeforeItIsJudged) {
  ProbeKit kit;
  test::ManualExecutor teardown;
  const StdioProbe::Services services{kit.services.processes, kit.services.clock, &teardown};
  const auto result = StdioProbe::probe(
      test::ProbeTestServices::server(test::fixtureServer("exits-after-start.sh")), true, 5s, services);
  EXPECT_EQ(result.failureReason, "Exited after start (1) \u2014 panic: database connection lost");
  EXPECT_EQ(teardown.queued(), 0u);
  kit.expectNothingLeft();
}

// A flood of output that holds no MCP message ends the probe as soon as as much has come as the
// largest message could take, with its reason and without a second attempt: the time limit never
// passes here.
TEST(StdioProbe, AFloodWithoutAMessageFailsAtOnceWithItsReason) {
  for (const char* mode : {"noise", "raw"}) {
    SCOPED_TRACE(mode);
    ProbeKit kit;
    const std::string said = (kit.home.path() / "said").string();
    const auto result = kit.probeSaying("floods.sh", {mode, said}, 2s, said, 0);
    EXPECT_EQ(result.state, HealthState::broken);
    EXPECT_FALSE(result.transientFailure);
    const std::string words = "Protocol error: 64 MiB of output without an MCP message \u2014 stderr flood: ";
    EXPECT_EQ(result.failureReason.value_or("").rfind(words, 0), 0u) << result.failureReason.value_or("");
    EXPECT_EQ(linesIn(said), 1u) << "one attempt";
    kit.expectNothingLeft();
  }
}

// Output between messages counts from the last message: a server that logs 40 MiB before each
// answer, 80 MiB in all, answers in full.
TEST(StdioProbe, ALongLogBetweenMessagesIsNoFlood) {
  ProbeKit kit;
  const auto result = kit.probeFixture("floods-between-answers.sh", {}, 120s);
  EXPECT_EQ(result.state, HealthState::healthy) << result.failureReason.value_or("");
  EXPECT_EQ(toolNames(result), (std::vector<std::string>{"echo"}));
  kit.expectNothingLeft();
}

// Notifications are MCP messages: a server that floods them runs until its time is out.
TEST(StdioProbe, AServerFloodingNotificationsTimesOutWithItsLastWords) {
  ProbeKit kit;
  // Each attempt runs out of time once the flood has begun.
  const std::string said = (kit.home.path() / "said").string();
  const auto result = kit.probeSaying("floods.sh", {"json", said}, 2s, said, 2);
  EXPECT_EQ(result.state, HealthState::broken);
  // The flood's writes are larger than a pipe takes at once: the server, ended in the middle of
  // one, may leave its last line cut short.
  const std::string line = "stderr flood: something went wrong again and again";
  const std::string words = "Timed out after 2s \u2014 " + line + " ";
  const std::string reason = result.failureReason.value_or("");
  ASSERT_EQ(reason.rfind(words, 0), 0u) << reason;
  const std::string last = reason.substr(words.size());
  EXPECT_FALSE(last.empty());
  EXPECT_EQ(line.rfind(last, 0), 0u) << "the last line is the flood's, whole or cut short: " << last;
  kit.expectNothingLeft();
}

TEST(StdioProbe, ServerEnvironmentAndFolderComeFromTheEntry) {
  ProbeKit kit;
  const auto script = kit.script(
      "env-server.sh", "read -r line\n"
                       "printf '{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"message\":\"%s %s %s\"}}\\n' "
                       "\"$PWD\" \"$API_TOKEN\" \"$DATA_DIR\"\n");
  auto config = test::ProbeTestServices::server(script);
  config.env = {{"API_TOKEN", "t-123"}, {"DATA_DIR", "~/data"}};
  config.projectPath = kit.home.path().string();
  const auto result = kit.probe(config, 5s);
  const std::string home = kit.home.path().string();
  EXPECT_EQ(result.failureReason, "Handshake rejected: " + home + " t-123 " + home + "/data");
}

TEST(StdioProbe, WhatTheServerSaysIsMaskedWithItsEntrysValuesBeforeItIsCut) {
  // The password stands where the handshake's 240 characters end, after 225 of them, and in
  // standard error with an invisible mark inside it.
  ProbeKit kit;
  const auto script = kit.script(
      "quotes-its-password.sh",
      "read -r line\n"
      "printf 'note hunter-V\\342\\200\\216ex9-plum end\\n' >&2\n"
      "why=$(printf 'why %.0s' $(seq 1 56))w\n"
      "printf '{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"message\":\"%s %s and more words\"}}\\n' "
      "\"$why\" \"$DB_PASSWORD\"\n");
  auto config = test::ProbeTestServices::server(script);
  config.env = {{"DB_PASSWORD", "hunter-Vex9-plum"}};
  const auto result = kit.probe(config, 5s);
  std::string why;
  for (int i = 0; i < 56; ++i) {
    why += "why ";
  }
  const std::string D = "\u2022\u2022\u2022\u2022";
  EXPECT_EQ(result.failureReason,
            "Handshake rejected: " + why + "w " + D + " and more \u2014 note " + D + " end");
}

TEST(StdioProbe, CancellationEndsTheProbeWithoutASecondAttempt) {
  ProbeKit kit;
  std::stop_source stop;
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
  });
  const auto started = Clock::now();
  const auto result = StdioProbe::probe(test::ProbeTestServices::server(test::fixtureServer("silent.sh")),
                                        true, 30s, kit.services.probe, stop.get_token());
  canceller.join();
  EXPECT_LT(Clock::now() - started, 5s);
  EXPECT_EQ(result.state, HealthState::broken);
  EXPECT_FALSE(result.transientFailure);
  kit.expectNothingLeft();
}

} // namespace
} // namespace torvik::stdio_probe_test
