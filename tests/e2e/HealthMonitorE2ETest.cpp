// The engine over real agent configs in a temporary home, with the real discovery, probes and
// login environment, on a real loop: the reference server, and the usual ways a server fails.

#include "HTTPTestServer.h"
#include "TorvikMcpHarness.h"
#include "discovery/ConfigVariables.h"
#include "engine/HealthMonitor.h"
#include "engine/LiveOperations.h"
#include "engine/PanelText.h"
#include "engine/ProbeServer.h"
#include "exchange/EngineStatus.h"
#include "exchange/StatusWriter.h"
#include "model/AppPreferences.h"
#include "model/CardText.h"
#include "model/NextStep.h"
#include "model/ShortReason.h"
#include "panel/ErrorExport.h"
#include "panel/MonitorPanelEngine.h"
#include "panel/PanelState.h"
#include "panel/ServerReport.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/MemoryDefaults.h"
#include "platform/WorkerPool.h"
#include "probe/CurlHTTPClient.h"
#include "probe/YulSource.h"
#include "support/ProbeTestServices.h"
#include "support/RealLoop.h"
#include "support/TempHome.h"
#include "support/ValuePieces.h"
#include "support/WaitUntil.h"
#include "unit/panel/PanelTestKit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace torvik::health_monitor_e2e_test {
namespace {

using namespace std::chrono_literals;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::filesystem::path kNodeModules = TORVIK_E2E_NODE_MODULES;

// A file that can't be read gives empty text, so a test that looks for a reason in it fails on
// that text instead of stopping here.
std::string readText(const std::filesystem::path& path) {
  auto text = FileIO::readRegularFile(path);
  return text ? std::move(*text) : std::string();
}

// The engine with everything real around it; the pool goes first, before what its jobs use.
struct LiveEngine {
  // Members are built in declaration order, so what live is given, teardowns and access among
  // them, exists before live does. The engine stays null until make() runs, and server(), group()
  // and everythingWrittenAbout() need it, so a test writes its configs, calls make(), starts the
  // engine and only then looks anything up.
  explicit LiveEngine(std::chrono::nanoseconds stdioTimeout)
      : services(home.path()),
        defaults(std::make_shared<MemoryDefaults>()), live{home.paths(), services.processes, services.shell,
                                                           http,         services.clock,     access,
                                                           &teardowns,   stdioTimeout} {
    defaults->set(AppPreferences::Keys::kProbeInterval, 0); // no timer: the test runs the cycles
  }

  // Builds the engine on the rig's services and on live as it stands now, so a test that changes
  // live, as the yul test does with its endpoint, does it before this call. The reference is good
  // until the next make() or the end of the rig.
  HealthMonitor& make() {
    HealthMonitor::Services engineServices{loop, pool, defaults, home.paths(),
                                           GroupingServices{services.processes.resolver, {}}};
    engine = std::make_unique<HealthMonitor>(std::move(engineServices), liveOperations(live));
    return *engine;
  }

  bool runUntil(const std::function<bool()>& done) { return loop.runUntil(done, 180s); }

  // Returns the first snapshot of that name, as a reference into the engine's list; the tests look
  // a server up again after a refresh rather than keep one. A missing name throws, which gtest
  // reports as a failure of the test.
  const ServerSnapshot& server(const std::string& name) const {
    for (const auto& snapshot : engine->servers()) {
      if (snapshot.config.name == name) {
        return snapshot;
      }
    }
    throw std::runtime_error("no server " + name);
  }

  const ServerGroup& group(const std::string& name) const {
    for (const auto& group : engine->groups()) {
      if (group.name == name) {
        return group;
      }
    }
    throw std::runtime_error("no group " + name);
  }

  test::TempHome home;
  test::ProbeTestServices services;
  WorkerPool teardowns{6, "torvik.teardown"}; // before the services it uses go
  CurlHTTPClient http;
  YulSource::AccessFlag access;
  std::shared_ptr<MemoryDefaults> defaults;
  LiveServices live;
  test::RealLoop loop;
  WorkerPool pool{8, "torvik.engine"};
  std::unique_ptr<HealthMonitor> engine;
};

// Five entries in one Cursor config take five ways through a check. The first wait covers the
// starting pass with its repeated checks, and the second cycle then shows which counts go on,
// which notes stay and what is forgotten, such as the slow start.
TEST(HealthMonitorE2E, ChecksRealConfigsThroughTwoCycles) {
  // The product's own limit: the slow starter times out once, and a busy machine's reference
  // server fits in it.
  LiveEngine rig(ProbeServer::kStdioTimeout);
  // The path lies in this rig's own temporary home, so nothing from an earlier run is there when
  // the script first starts.
  const std::string marker = (rig.home.path() / "warmed-up").string();
  // The port for closed comes from freePort(), which has let it go again, so a connection should
  // find no listener.
  const nlohmann::json cursor = {
      {"mcpServers",
       {
           {"everything",
            {{"command", "node"},
             {"args",
              {(kNodeModules / "@modelcontextprotocol/server-everything/dist/index.js").string(), "stdio"}}}},
           {"missing", {{"command", "torvik-e2e-no-such-command"}}},
           {"unset", {{"command", "node"}, {"args", {"${TORVIK_E2E_NEVER_SET}/server.js"}}}},
           {"closed", {{"url", "http://127.0.0.1:" + std::to_string(e2e::freePort()) + "/mcp"}}},
           {"slow",
            {{"command", test::fixturePath("servers/slow-first-start.sh").string()}, {"args", {marker}}}},
       }},
  };
  rig.home.write(".cursor/mcp.json", cursor.dump(2));
  HealthMonitor& engine = rig.make();

  engine.start();
  // The wait goes on until nothing is refreshing, since the failure count of 2 expected below for
  // missing means that its check was repeated after the first failure.
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));
  ASSERT_EQ(engine.servers().size(), 5u);
  EXPECT_EQ(engine.groups().size(), 5u);
  EXPECT_EQ(engine.aggregate(), AggregateState::broken) << "the missing command";
  EXPECT_TRUE(engine.sessionDrops().empty()) << "no Claude Code session in this home";

  const ServerSnapshot& everything = rig.server("everything");
  EXPECT_EQ(everything.state, HealthState::healthy) << everything.failureReason.value_or("");
  EXPECT_GE(everything.tools.size(), 5u);
  EXPECT_EQ(everything.config.source.label, "Cursor");

  const ServerSnapshot& slow = rig.server("slow");
  EXPECT_EQ(slow.state, HealthState::healthy) << slow.failureReason.value_or("");
  ASSERT_TRUE(slow.slowStartSeconds);
  EXPECT_GE(*slow.slowStartSeconds, 20.0);
  EXPECT_LT(*slow.slowStartSeconds, 60.0) << "the first attempt ended at its limit";

  EXPECT_EQ(rig.server("missing").state, HealthState::broken);
  EXPECT_THAT(rig.server("missing").failureReason.value_or(""), StartsWith("Spawn error: "));
  EXPECT_EQ(rig.server("missing").consecutiveFailures, 2);
  EXPECT_EQ(rig.server("unset").state, HealthState::degraded);
  EXPECT_THAT(rig.server("unset").failureReason.value_or(""), StartsWith("Uses ${TORVIK_E2E_NEVER_SET}"));
  // After the first pass the test asks only that a refused connection is not healthy; it is held
  // to broken after the second cycle.
  EXPECT_NE(rig.server("closed").state, HealthState::healthy);

  bool second = false;
  // hasCompletedFirstPass() is already true here, so the end of the second cycle is taken from the
  // callback, which sets the flag while runUntil drives the loop.
  engine.refreshAll([&] { second = true; });
  ASSERT_TRUE(rig.runUntil([&] { return second; }));

  EXPECT_EQ(rig.server("everything").state, HealthState::healthy);
  EXPECT_EQ(rig.server("slow").state, HealthState::healthy);
  EXPECT_EQ(rig.server("slow").slowStartSeconds, std::nullopt) << "it starts at once now";
  // One cycle adds one failure: missing goes from 2 to 3. For unset the count is 2 after two
  // cycles, which fits one note in each with no repeat, unlike missing.
  EXPECT_EQ(rig.server("missing").consecutiveFailures, 3);
  EXPECT_EQ(rig.server("unset").state, HealthState::degraded) << "a variable to set stays a note";
  EXPECT_EQ(rig.server("unset").consecutiveFailures, 2);
  const ServerSnapshot& closed = rig.server("closed");
  EXPECT_EQ(closed.state, HealthState::broken);
  EXPECT_EQ(closed.failureReason.value_or("").find('\n'), std::string::npos);
  EXPECT_FALSE(engine.isRefreshing());

  // Healthy servers finish their teardown in the background, each within its grace period.
  EXPECT_TRUE(test::waitUntil([&] { return rig.services.live.count() == 0; }, 30s));
  // Asked after the live count has reached 0, since a server still within its grace period could
  // be found as a survivor.
  EXPECT_TRUE(rig.services.marker.survivors().empty());
}

// Both entries lead to the same SSE-only path, and the config alone decides the outcome. With type
// http the refused POST is final; without a type the check goes on to the older transport and
// succeeds.
TEST(HealthMonitorE2E, OnlyAnEntryWithoutATypeReachesAnOlderServerOverHTTPSSE) {
  LiveEngine rig(ProbeServer::kStdioTimeout);
  e2e::FixtureServer server;
  // A port of 0 means that the server announced none in time; its output then helps to tell why.
  ASSERT_GT(server.port(), 0) << server.process().output();
  // The fixture serves HTTP+SSE alone at this path and refuses a POST with 404.
  const nlohmann::json cursor = {
      {"mcpServers",
       {
           {"declared", {{"type", "http"}, {"url", server.url("/legacy/sse?declared")}}},
           {"url-only", {{"url", server.url("/legacy/sse?url-only")}}},
       }},
  };
  rig.home.write(".cursor/mcp.json", cursor.dump(2));
  HealthMonitor& engine = rig.make();
  engine.start();
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));

  EXPECT_EQ(rig.server("url-only").state, HealthState::healthy)
      << rig.server("url-only").failureReason.value_or("");
  const ServerSnapshot& declared = rig.server("declared");
  EXPECT_EQ(declared.state, HealthState::broken);
  // The snapshot keeps the status with the answer's body, while the group's short line drops the
  // body and keeps the 404.
  EXPECT_EQ(declared.failureReason, "HTTP 404: {\"error\": \"no such path\"}");
  const ServerGroup& group = rig.group("declared");
  EXPECT_EQ(ShortReason::line(group), "Server error (HTTP 404)");
  EXPECT_EQ(NextStep::line(group), "Check the address in the config.");
}

// The two configs give the same name and URL, so the engine must make one group of them, yet judge
// each source by its own config: the entry in .claude.json names type http and fails on the 404,
// Cursor's has no type and gets through.
TEST(HealthMonitorE2E, OneURLDeclaredByTwoAgentsReadsForEachAsItsOwnClientWould) {
  LiveEngine rig(ProbeServer::kStdioTimeout);
  e2e::FixtureServer server;
  ASSERT_GT(server.port(), 0) << server.process().output();
  const std::string url = server.url("/legacy/sse");
  const nlohmann::json claude = {{"mcpServers", {{"docs", {{"type", "http"}, {"url", url}}}}}};
  const nlohmann::json cursor = {{"mcpServers", {{"docs", {{"url", url}}}}}};
  rig.home.write(".claude.json", claude.dump(2));
  rig.home.write(".cursor/mcp.json", cursor.dump(2));
  HealthMonitor& engine = rig.make();
  engine.start();
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));

  const ServerGroup& group = rig.group("docs");
  ASSERT_EQ(group.sources.size(), 2u);
  // The loop goes by the agent's name, so the order of the sources doesn't matter; the size check
  // above makes sure that there are two to look at.
  for (const GroupSource& source : group.sources) {
    SCOPED_TRACE(source.agent);
    if (source.agent == "Cursor") {
      EXPECT_EQ(source.state, HealthState::healthy) << source.failureReason.value_or("");
    } else {
      EXPECT_EQ(source.agent, "Code");
      EXPECT_EQ(source.state, HealthState::broken);
      EXPECT_EQ(source.failureReason, "HTTP 404: {\"error\": \"no such path\"}");
    }
  }
  EXPECT_TRUE(group.differs.empty()) << "the same URL is the same setup to compare";
}

TEST(HealthMonitorE2E, YulAskingForAccessIsListedInThePanelWithItsSentence) {
  // Each status gets a rig and a server of its own; the access flag and the engine would otherwise
  // carry the first answer into the second round.
  for (const char* status : {"401", "403"}) {
    SCOPED_TRACE(status);
    LiveEngine rig(ProbeServer::kStdioTimeout);
    // yul's listener: a checkout of it, refusing its list until the user grants access.
    const auto checkout = rig.home.write("src/yul/package.json", R"({"name":"ostrin"})").parent_path();
    e2e::FixtureServer server({{"YUL_STATUS", status}}, checkout.string());
    ASSERT_GT(server.port(), 0) << server.process().output();
    rig.live.yulEndpoint = server.url("/api/mcp/servers");
    HealthMonitor& engine = rig.make();
    engine.start();
    ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));
    EXPECT_TRUE(rig.access.needsAccess());
    EXPECT_EQ(engine.serverlessAgentsOnPanel(), std::vector<std::string>{"yul"});

    // The panel sees the engine through this adapter, so the rest of the test runs the panel's
    // state over a live engine. The clipboard and windows are test doubles, and the connector
    // loader gives an empty list.
    MonitorPanelEngine adapter(engine, EngineStatus::sourcesOf(engine, rig.defaults.get(), 1, "1.0"),
                               rig.home.paths());
    test::RecordingClipboard clipboard;
    test::FakeWindows windows;
    PanelState state(
        PanelState::Services{rig.loop,
                             rig.pool,
                             adapter,
                             rig.defaults,
                             clipboard,
                             windows,
                             [](std::stop_token) { return ClaudeConnectors::LoadResult::list({}); },
                             [] { return PanelState::ProjectOffMap(); },
                             nullptr,
                             {}});
    state.panelOpened();
    // Searches the rows afresh on each call and gives null while yul has no row, so the wait can
    // poll it and no pointer is kept while the loop may change the rows.
    const auto yulRow = [&state]() -> const AgentListRow* {
      for (const auto& row : state.agentRows().rows()) {
        if (row.section.agent == "yul") {
          return &row;
        }
      }
      return nullptr;
    };
    ASSERT_TRUE(rig.runUntil([&] { return yulRow() != nullptr; })) << "the Agents tab lists yul";
    // The row has no servers, but a line that explains why and a short problem text: it has to
    // read as refused access, not as an agent with nothing configured.
    EXPECT_TRUE(yulRow()->section.servers.empty());
    EXPECT_EQ(yulRow()->emptyLine,
              "yul asked for access before listing its servers, so torvik can't show them yet.");
    EXPECT_EQ(yulRow()->problemText, "Needs access");
  }
}

// Mixes three places for a reference (header, URL, environment value) with two spellings and with
// set and unset variables. Where the value is set, the probe runs and the server's refusal quotes
// it, so masking is tried on text that did hold it. Where a header or URL lacks its value, the
// check must stop and name the reference.
TEST(HealthMonitorE2E, AVariableThatIsNotSetIsNamedAndOneThatIsSetNeverShowsItsValue) {
  LiveEngine rig(ProbeServer::kStdioTimeout);
  e2e::FixtureServer server;
  ASSERT_GT(server.port(), 0) << server.process().output();
  // Values that no secret shape gives away: only knowing them masks them. The engine reads them
  // from its login environment, made from this one.
  const std::string tenant = "zebra-lantern-41";
  const std::string space = "otter-compass-52";
  const std::string secret = "maple-harbor-63";
  rig.services.system.m_variables["TORVIK_E2E_TENANT"] = tenant;
  rig.services.system.m_variables["TORVIK_E2E_SPACE"] = space;
  rig.services.system.m_variables["TORVIK_E2E_SECRET"] = secret;

  // The fixture answers 500 quoting the path, query and X- headers it got; the local server
  // quotes its token.
  const std::string echo = server.url("/echo");
  const auto header = [&](const std::string& value) {
    return nlohmann::json{{"url", echo}, {"headers", {{"X-Tenant", value}}}};
  };
  const auto url = [&](const std::string& value) {
    return nlohmann::json{{"url", echo + "?space=" + value}};
  };
  // The shell fills in $SERVICE_TOKEN here: the value reaches it through the environment, and sh
  // prints it to standard error and exits with 3. For the case env that is "refused
  // maple-harbor-63", which must come out masked.
  const auto env = [&](const std::string& value) {
    return nlohmann::json{{"command", "sh"},
                          {"args", {"-c", "echo \"refused $SERVICE_TOKEN\" >&2; exit 3"}},
                          {"env", {{"SERVICE_TOKEN", value}}}};
  };
  // An empty unset means that the probe is expected to run; it picks the branch in the loop over
  // the cases.
  struct Case {
    std::string name;
    nlohmann::json entry;
    std::optional<std::string> unset; // the reference the reason names
  };
  const std::vector<Case> cases = {
      {"header", header("${TORVIK_E2E_TENANT}"), std::nullopt},
      {"header-env", header("${env:TORVIK_E2E_TENANT}"), std::nullopt},
      {"header-unset", header("${TORVIK_E2E_NO_TENANT}"), "${TORVIK_E2E_NO_TENANT}"},
      {"header-env-unset", header("${env:TORVIK_E2E_NO_TENANT}"), "${env:TORVIK_E2E_NO_TENANT}"},
      {"url", url("${TORVIK_E2E_SPACE}"), std::nullopt},
      {"url-env", url("${env:TORVIK_E2E_SPACE}"), std::nullopt},
      {"url-unset", url("${TORVIK_E2E_NO_SPACE}"), "${TORVIK_E2E_NO_SPACE}"},
      {"url-env-unset", url("${env:TORVIK_E2E_NO_SPACE}"), "${env:TORVIK_E2E_NO_SPACE}"},
      {"env", env("${TORVIK_E2E_SECRET}"), std::nullopt},
      {"env-env", env("${env:TORVIK_E2E_SECRET}"), std::nullopt},
      // An environment value that is not set never holds the probe back; the server gets it as
      // written, and says so.
      {"env-unset", env("${TORVIK_E2E_NO_SECRET}"), std::nullopt},
  };
  nlohmann::json servers = nlohmann::json::object();
  for (const Case& c : cases) {
    servers[c.name] = c.entry;
  }
  rig.home.write(".cursor/mcp.json", nlohmann::json{{"mcpServers", servers}}.dump(2));
  HealthMonitor& engine = rig.make();
  engine.start();
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));

  const EngineStatus::Sources sources = EngineStatus::sourcesOf(engine, rig.defaults.get(), 1, "1.0");
  const TorvikStatus status = EngineStatus::snapshot(engine, sources, std::chrono::system_clock::now());
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
  // Looks for all three values in a text, whichever case it belongs to, so a value that strays
  // from one entry into another's text is caught too.
  const auto shown = [&](const std::string& text) {
    for (const std::string& value : {tenant, space, secret}) {
      EXPECT_EQ(text.find(value), std::string::npos) << text;
    }
  };
  shown(status.encoded());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ServerSnapshot& snapshot = rig.server(c.name);
    const ServerGroup& group = rig.group(c.name);
    const auto entry = std::find_if(status.servers.begin(), status.servers.end(),
                                    [&](const TorvikStatus::Server& s) { return s.name == c.name; });
    ASSERT_NE(entry, status.servers.end());
    std::string card = CardText::whyTitle(group) + "\n" + NextStep::line(group).value_or("");
    for (const auto& line : CardText::whyLines(group)) {
      card += "\n" + line;
    }
    shown(snapshot.failureReason.value_or(""));
    shown(card);
    shown(ServerReport::askAgentPrompt(*entry, {}, status.generated, *zone));
    // No probe is expected for these, so the status says not checked and the reason names the
    // reference exactly as the config spells it, with or without env:.
    if (c.unset) {
      EXPECT_EQ(snapshot.failureReason, ConfigVariables::reason({*c.unset}));
      EXPECT_TRUE(group.needsVariable());
      EXPECT_EQ(entry->status, "not checked");
      EXPECT_EQ(entry->reason, "Not checked: uses " + *c.unset);
      EXPECT_EQ(entry->nextStep,
                "Nothing to do unless the agent fails too: then set the variable where it runs.");
      EXPECT_NE(card.find(*c.unset), std::string::npos) << card;
    } else {
      // The word refused comes from the server's own answer, so finding it shows that the probe
      // ran and that masking left the rest of the message.
      EXPECT_NE(snapshot.state, HealthState::healthy);
      EXPECT_TRUE(snapshot.failureReason && snapshot.failureReason->find("refused") != std::string::npos)
          << snapshot.failureReason.value_or("") << ": the probe ran";
    }
  }
  // The unfilled reference is itself the variable's value. The shell expands $SERVICE_TOKEN once
  // and doesn't look at the result again, so the text of the reference is printed as it stands.
  EXPECT_THAT(rig.server("env-unset").failureReason.value_or(""),
              HasSubstr("refused ${TORVIK_E2E_NO_SECRET}"));
  // Four cases carry an unset reference in a header or URL; env-unset was probed and is not
  // counted.
  EXPECT_THAT(PanelText::compactSummary(engine.groups(), false), HasSubstr("4 not checked"));
}

// Every text that a server's check leads to being written or copied: the status files, the card,
// the copies and the error report, and what torvik-mcp tells an agent, read from those files by
// the official client.
std::vector<std::pair<std::string, std::string>> everythingWrittenAbout(LiveEngine& rig,
                                                                        const std::string& name) {
  HealthMonitor& engine = *rig.engine;
  const ServerGroup& group = rig.group(name);
  const EngineStatus::Sources sources = EngineStatus::sourcesOf(engine, rig.defaults.get(), 1, "1.0");
  const TorvikStatus status = EngineStatus::snapshot(engine, sources, std::chrono::system_clock::now());
  // Written before the client runs further down, since torvik-mcp answers from these files. An
  // empty result means that no error came back.
  EXPECT_EQ(StatusWriter::write(status, rig.home.paths().dataDir()), std::nullopt);
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
  const auto entry = std::find_if(status.servers.begin(), status.servers.end(),
                                  [&name](const TorvikStatus::Server& s) { return s.name == name; });
  // A status without the server is recorded as a failure here; the empty list then gives the
  // caller's loop nothing to check.
  if (entry == status.servers.end()) {
    ADD_FAILURE() << "no " << name << " in the status";
    return {};
  }
  std::string card = CardText::whyTitle(group);
  for (const auto& line : CardText::whyLines(group)) {
    card += "\n" + line;
  }
  // Two calls, one for the named server and one for the list of problems. HOME points at the rig's
  // home, so torvik-mcp finds the files just written and not those of the user running the tests.
  const std::string answers =
      e2e::runClient("tool-calls.mjs",
                     {e2e::torvikMcp().string(),
                      nlohmann::json::array({{{"name", "torvik_server"}, {"arguments", {{"name", name}}}},
                                             {{"name", "torvik_problems"}}})
                          .dump()},
                     e2e::environmentWith({{"HOME", rig.home.path().string()}}));
  return {
      {"status.json", readText(rig.home.paths().statusFile())},
      {"status.md", readText(rig.home.paths().statusMarkdownFile())},
      {"card", card},
      {"copied group", group.copyText()},
      {"agent prompt", ServerReport::askAgentPrompt(*entry, {}, status.generated, *zone)},
      {"error report", ErrorExport::markdown(status, status.generated, *zone)},
      {"torvik-mcp", answers},
  };
}

TEST(HealthMonitorE2E, WhatTheLaunchLineMasksIsMaskedInEverythingAServerThatEchoesItCausesToBeWritten) {
  LiveEngine rig(ProbeServer::kStdioTimeout);
  // Values that no shape gives away in free text: the launch line hides the arguments by their
  // flags, and the environment hides its values whatever they are. The server quotes them all.
  const std::vector<std::string> values = {"hunter2pass", "abcdef9", "kval123", "maple-harbor-63"};
  const nlohmann::json cursor = {
      {"mcpServers",
       {{"echo",
         {{"command", test::fixturePath("servers/echoes-its-arguments.sh").string()},
          {"args", {"--api-key", "hunter2pass", "--client-secret", "abcdef9", "-k", "kval123"}},
          {"env", {{"SERVICE_TOKEN", "maple-harbor-63"}}}}}}},
  };
  rig.home.write(".cursor/mcp.json", cursor.dump(2));
  HealthMonitor& engine = rig.make();
  engine.start();
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));

  // The mask has the same length for each value: the 11 characters of hunter2pass and the 7 of
  // abcdef9 both become four bullets, so it doesn't tell how long a value was.
  const std::string D = "\u2022\u2022\u2022\u2022";
  const ServerSnapshot& snapshot = rig.server("echo");
  EXPECT_NE(snapshot.state, HealthState::healthy);
  // The flags stay readable and the values after them go. The last mask covers the environment's
  // value, which has no flag before it in the message.
  EXPECT_EQ(snapshot.failureReason, "Non-zero exit (2) \u2014 Error: refused --api-key " + D +
                                        " --client-secret " + D + " -k " + D + " token in use: " + D);
  const ServerGroup& group = rig.group("echo");
  EXPECT_THAT(group.sources.at(0).target, EndsWith(" --api-key " + D + " --client-secret " + D + " -k " + D));

  for (const auto& [name, text] : everythingWrittenAbout(rig, "echo")) {
    SCOPED_TRACE(name);
    // Finding no value isn't enough, since an empty text would pass too; the check after this loop
    // asks for the masked reason as well.
    for (const std::string& value : values) {
      EXPECT_EQ(text.find(value), std::string::npos) << text;
    }
    EXPECT_THAT(text, HasSubstr("refused --api-key " + D)) << "the reason is there, masked";
  }
}

// Standard error is kept as its first 512 KiB and a tail. A server that says a long while before
// it quotes its token puts the token where the two meet: no piece of it may show.
TEST(HealthMonitorE2E, ATokenWhereALongStandardErrorIsCutIsMaskedWhole) {
  LiveEngine rig(ProbeServer::kStdioTimeout);
  const std::string value = "amber-cedar-lantern-harbor-violet-88";
  // The fixture's filler and its line break, its refusal line, then "token in use: " and the
  // value: the first 512 KiB end seven characters into the value.
  const std::size_t before =
      1 + std::string("Error: refused --stdio\n").size() + std::string("token in use: ").size();
  // The text before the value, without the filler, is 1 + 23 + 14 = 38 bytes, so the filler is
  // 524288 - 7 - 38 = 524243. The value then begins at offset 524281, and its first seven
  // characters, amber-c, fall inside the first 512 KiB while the other 29 come after.
  const std::size_t filler = 512 * 1024 - 7 - before;
  const nlohmann::json cursor = {
      {"mcpServers",
       {{"long",
         {{"command", test::fixturePath("servers/echoes-its-arguments.sh").string()},
          {"args", {"--stdio"}},
          {"env", {{"SERVICE_TOKEN", value}, {"FILLER_BYTES", std::to_string(filler)}}}}}}},
  };
  rig.home.write(".cursor/mcp.json", cursor.dump(2));
  HealthMonitor& engine = rig.make();
  engine.start();
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));

  const std::string D = "\u2022\u2022\u2022\u2022";
  EXPECT_EQ(rig.server("long").failureReason,
            "Non-zero exit (2) \u2014 Error: refused --stdio token in use: " + D);
  for (const auto& [name, text] : everythingWrittenAbout(rig, "long")) {
    SCOPED_TRACE(name);
    EXPECT_THAT(text, HasSubstr("token in use: " + D)) << "the reason is there, masked";
    // No run of six characters of the value, wherever the text was cut.
    for (std::size_t at = 0; at + 6 <= value.size(); ++at) {
      EXPECT_EQ(text.find(value.substr(at, 6)), std::string::npos) << value.substr(at, 6) << " in " << text;
    }
  }
}

// Codex fills in a bearer token and headers from its environment for a remote server. torvik
// checks the server with what Codex sends, from the environment a check fills in every reference
// from; the server lets in no one else. The config is the one Codex's own command line writes.
TEST(HealthMonitorE2E, ACodexServerIsCheckedWithTheCredentialsCodexSendsAndTheyAreMaskedEverywhere) {
  LiveEngine rig(ProbeServer::kStdioTimeout);
  // Values that no secret shape gives away: only knowing them masks them.
  const std::string token = "quill-meadow-ember-47";
  const std::string tenant = "harbor-lantern-58";
  rig.services.system.m_variables["TORVIK_E2E_DOCS_TOKEN"] = token;
  rig.services.system.m_variables["TORVIK_E2E_DOCS_TENANT"] = tenant;
  e2e::BearerServer server(token, tenant);
  ASSERT_GT(server.port(), 0) << server.process().output();

  const std::filesystem::path codex = e2e::nodeModules() / ".bin" / "codex";
  ASSERT_TRUE(std::filesystem::exists(codex)) << "npm ci in tests/e2e installs the Codex CLI";
  // CODEX_HOME and HOME both point into the rig, so the command line writes its config where
  // discovery will read it and leaves the user's own alone.
  const auto codexEnvironment = e2e::environmentWith(
      {{"HOME", rig.home.path().string()}, {"CODEX_HOME", (rig.home.path() / ".codex").string()}});
  const auto runCodex = [&](std::vector<std::string> arguments) {
    // The list is taken by value so that the program's path can be put in front without changing
    // the caller's.
    arguments.insert(arguments.begin(), codex.string());
    e2e::TestProcess process(arguments, codexEnvironment);
    std::string output = process.readRest(120s);
    const auto ended = process.wait(30s);
    EXPECT_TRUE(ended && ended->exitCode == 0) << output << process.errors();
    return output;
  };
  std::filesystem::create_directories(rig.home.path() / ".codex");
  runCodex(
      {"mcp", "add", "docs", "--url", server.url("/mcp"), "--bearer-token-env-var", "TORVIK_E2E_DOCS_TOKEN"});
  const std::string tenantHeader = "env_http_headers = { \"X-Tenant\" = \"TORVIK_E2E_DOCS_TENANT\" }\n";
  std::string config = rig.home.read(".codex/config.toml");
  ASSERT_NE(config.find("[mcp_servers.docs]"), std::string::npos) << config;
  // A TOML key belongs to the nearest table header above it, so this line has to be added before
  // the three further tables.
  config += tenantHeader; // the docs table is the file's last
  config += "\n[mcp_servers.quoting]\nurl = \"" + server.url("/quoting/mcp") +
            "\"\nbearer_token_env_var = \"TORVIK_E2E_DOCS_TOKEN\"\n" + tenantHeader;
  // Its token variable is set nowhere while its tenant is, so the reason must name the token
  // alone.
  config += "\n[mcp_servers.unset]\nurl = \"" + server.url("/mcp") +
            "\"\nbearer_token_env_var = \"TORVIK_E2E_NO_TOKEN\"\n" + tenantHeader;
  config += "\n[mcp_servers.bare]\nurl = \"" + server.url("/mcp") + "\"\n";
  rig.home.write(".codex/config.toml", config);
  // Codex reads both keys as torvik does.
  const auto read = Json::parse(runCodex({"mcp", "get", "docs", "--json"}));
  ASSERT_TRUE(read && read->is_object());
  EXPECT_EQ((*read)["transport"]["bearer_token_env_var"], "TORVIK_E2E_DOCS_TOKEN");
  EXPECT_EQ((*read)["transport"]["env_http_headers"],
            nlohmann::json({{"X-Tenant", "TORVIK_E2E_DOCS_TENANT"}}));

  HealthMonitor& engine = rig.make();
  engine.start();
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));

  const ServerSnapshot& docs = rig.server("docs");
  EXPECT_EQ(docs.config.source.label, "Codex");
  EXPECT_EQ(docs.state, HealthState::healthy) << docs.failureReason.value_or("");
  EXPECT_EQ(docs.tools.size(), 2u);
  for (const std::string& request : server.requests()) {
    const auto logged = Json::parse(request);
    ASSERT_TRUE(logged);
    // The bare entry asks at the same path without credentials, so requests with no authorization
    // are passed over; quoting has a path of its own.
    if ((*logged)["path"] == "/mcp" && (*logged)["authorization"].is_string()) {
      EXPECT_EQ((*logged)["authorization"], "Bearer " + token) << "what Codex sends";
      EXPECT_EQ((*logged)["tenant"], tenant);
    }
  }
  // Without them the server turns torvik away, as it did before torvik sent them.
  EXPECT_EQ(rig.server("bare").failureReason,
            ProbeServer::signedInByAgentReason("Needs authentication (HTTP 401)"));
  const ServerSnapshot& unset = rig.server("unset");
  EXPECT_EQ(unset.failureReason, ConfigVariables::reason({"${TORVIK_E2E_NO_TOKEN}"}));
  EXPECT_TRUE(rig.group("unset").needsVariable());
  // This path fails after the check of the headers, so a 500 rather than a 401 shows that both
  // credentials were right.
  EXPECT_THAT(rig.server("quoting").failureReason.value_or(""), StartsWith("HTTP 500: "));

  // bare is left out, as its entry refers to neither credential.
  for (const std::string name : {"docs", "quoting", "unset"}) {
    for (const auto& [where, text] : everythingWrittenAbout(rig, name)) {
      SCOPED_TRACE(name + " in " + where);
      EXPECT_EQ(text.find(token), std::string::npos) << text;
      EXPECT_EQ(text.find(tenant), std::string::npos) << text;
      // quoting is the one whose answer repeats the credentials, so its texts must also contain
      // the refusal; without that, a text that lost the reason would pass.
      if (name == "quoting") {
        EXPECT_THAT(text, HasSubstr("upstream refused ")) << "the reason is there, masked";
      }
    }
  }
}

// Programs print a value in forms of their own: Python's and YAML's escapes, a shell's trace and
// quoting, JSON and percent escapes applied twice, HTML's named references, colour codes, a key's
// lines. A server that prints its token so, as those programs print it, shows no piece of it in
// anything written about it.
TEST(HealthMonitorE2E, ATokenPrintedAsProgramsPrintItIsMaskedInEverythingWritten) {
  LiveEngine rig(ProbeServer::kStdioTimeout);
  // Each value has characters that its forms rewrite. The accented letters take two bytes each in
  // UTF-8 and can become escapes; the quote and the dollar sign below matter to a shell; a slash
  // percent-escaped twice goes from %2F to %252F.
  const std::string accented = "B\u00e4cker-Stra\u00dfe-\u00d6l-77";
  const std::string quoted = "it's-Curlew$Dunlin-41";
  const std::string spelled = "Plover/Sandpiper+Knot=93";
  // The doubled backslash leaves a backslash and an n in the value, not a line break, so the key
  // is a single line of text when the server gets it.
  const std::string key =
      "-----BEGIN KEY-----\\nMIIBVwIBADANBgkqhkiG9w0BAQEFAASC\\nq7BFUpkGp3+LQmlQ\\n-----END KEY-----";
  struct Case {
    std::string name;
    std::string form;
    std::string token;
    // For the key these are its two inner lines, sought one by one; the BEGIN and END lines are no
    // secret.
    std::vector<std::string> secrets; ///< no piece of these may show
  };
  const std::vector<Case> cases = {
      {"bytes", "bytes", accented, {accented}},
      {"ascii", "ascii", accented, {accented}},
      {"yaml", "yaml", accented, {accented}},
      {"set-x", "set-x", accented, {accented}},
      {"set-x-quote", "set-x", quoted, {quoted}},
      {"printf-q", "printf-q", quoted, {quoted}},
      {"json-twice", "json-twice", accented, {accented}},
      {"entities", "entities", accented, {accented}},
      {"percent-twice", "percent-twice", spelled, {spelled}},
      {"colour", "colour", accented, {accented}},
      {"lines", "lines", key, {"MIIBVwIBADANBgkqhkiG9w0BAQEFAASC", "q7BFUpkGp3+LQmlQ"}},
  };
  nlohmann::json servers = nlohmann::json::object();
  for (const Case& c : cases) {
    // The form goes in as an argument and the token through the environment, so the masking has no
    // telling flag to go by, just the environment value.
    servers[c.name] = {{"command", test::fixturePath("servers/prints-its-token.py").string()},
                       {"args", {c.form}},
                       {"env", {{"SERVICE_TOKEN", c.token}}}};
  }
  rig.home.write(".cursor/mcp.json", nlohmann::json{{"mcpServers", servers}}.dump(2));
  HealthMonitor& engine = rig.make();
  engine.start();
  ASSERT_TRUE(rig.runUntil([&] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }));

  const std::string D = "\u2022\u2022\u2022\u2022";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = rig.server(c.name).failureReason.value_or("");
    // A script that failed to start would show no token either; asking for the mask makes sure
    // that there was one to hide.
    EXPECT_THAT(reason, HasSubstr(D)) << "the server ran and said its token";
    for (const auto& [name, text] : everythingWrittenAbout(rig, c.name)) {
      SCOPED_TRACE(name);
      for (const std::string& secret : c.secrets) {
        // Looks for pieces and not just the whole secret, since a form that breaks a value up can
        // leave part of it in the clear; nullopt means that none was found.
        EXPECT_EQ(test::pieceShown(text, secret, 5), std::nullopt) << text;
      }
    }
  }
}

} // namespace
} // namespace torvik::health_monitor_e2e_test
