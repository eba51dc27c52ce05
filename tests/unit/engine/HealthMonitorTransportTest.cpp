// One server URL that agents declare in different ways: an entry with a URL alone may reach an
// older server over HTTP+SSE, as its client does, while one that declares `http` speaks streamable
// HTTP alone. Probed through the real HTTP probe over a fake client on virtual time.

#include "EngineTestKit.h"
#include "engine/HealthMonitor.h"
#include "model/ShortReason.h"
#include "probe/HTTPProbe.h"
#include "support/ProcessTestServices.h"
#include "unit/probe/FakeHTTPClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace torvik::health_monitor_transport_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using test::EngineKit;
using test::FakeAnswer;
using test::FakeBody;
using test::remoteEntry;

// A server of the older transport only: a POST to its URL is refused with 404, a GET opens the
// event stream on which it answers what is posted to the endpoint it names.
struct OlderServer {
  std::map<std::string, std::shared_ptr<FakeBody>> streams; // by endpoint
  int posts = 0;                                            // streamable HTTP attempts

  FakeAnswer handle(const HTTPRequest& request) {
    if (request.method == "GET") {
      const std::string endpoint = "/messages?s=" + std::to_string(streams.size() + 1);
      FakeAnswer answer;
      answer.headers = {{"Content-Type", "text/event-stream"}};
      answer.body->push("event: endpoint\ndata: " + endpoint + "\n\n");
      streams[endpoint] = answer.body;
      return answer;
    }
    if (request.method != "POST") {
      return FakeAnswer::empty(405);
    }
    const auto stream = streams.find(request.url.substr(std::string("http://127.0.0.1:7000").size()));
    if (stream == streams.end()) {
      ++posts;
      return FakeAnswer::json(404, R"({"error":"no such path"})");
    }
    const json message = json::parse(request.body);
    if (message.contains("id")) {
      json answer = {{"jsonrpc", "2.0"}, {"id", message["id"]}};
      answer["result"] = message["method"] == "initialize"
                             ? json{{"protocolVersion", "2024-11-05"}, {"capabilities", json::object()}}
                             : json{{"tools", json::array({json{{"name", "search"}}})}};
      stream->second->push("event: message\ndata: " + answer.dump() + "\n\n");
    }
    return FakeAnswer::empty(202);
  }
};

// The engine kit whose probe is the real HTTP probe over the fake client.
struct TransportKit {
  TransportKit() {
    client.setHandler([this](const HTTPRequest& request) { return server.handle(request); });
    MonitorOperations ops = kit.operations();
    ops.probe = [this](const ServerConfig& config, bool fetchTools, std::stop_token stop) {
      ++probes;
      return HTTPProbe::probe(config, fetchTools, HTTPProbe::Services{client, clock, processes.processes},
                              std::move(stop));
    };
    operations = std::move(ops);
  }

  const ServerSnapshot& snapshot(const std::string& label) const {
    for (const auto& snapshot : kit.engine->servers()) {
      if (snapshot.config.source.label == label) {
        return snapshot;
      }
    }
    throw std::runtime_error("no entry of " + label);
  }

  EngineKit kit;
  test::ManualClock clock;
  test::FakeHTTPClient client{clock};
  test::ProcessTestServices processes{kit.home.path()};
  OlderServer server;
  MonitorOperations operations;
  int probes = 0;
};

TEST(HealthMonitorTransport, EachEntryReadsAsItsOwnClientWouldWhereverItStandsInTheList) {
  // Claude Code declares http; Cursor gives the URL alone. Whichever comes first, the older server
  // is healthy for Cursor only, and the one server name still groups both without calling them
  // set up differently: they name the same URL.
  for (const bool declaredFirst : {true, false}) {
    SCOPED_TRACE(declaredFirst ? "declared first" : "declared second");
    TransportKit t;
    t.kit.discovered = declaredFirst ? std::vector{remoteEntry("Code", false), remoteEntry("Cursor", true)}
                                     : std::vector{remoteEntry("Cursor", true), remoteEntry("Code", false)};
    t.kit.make(t.operations);
    t.kit.startAndSettle();

    EXPECT_EQ(t.probes, 2);
    const ServerSnapshot& cursor = t.snapshot("Cursor");
    EXPECT_EQ(cursor.state, HealthState::healthy) << cursor.failureReason.value_or("");
    ASSERT_EQ(cursor.tools.size(), 1u);
    EXPECT_EQ(cursor.tools[0].name, "search");
    const ServerSnapshot& code = t.snapshot("Code");
    EXPECT_EQ(code.state, HealthState::broken);
    EXPECT_EQ(code.failureReason, R"(HTTP 404: {"error":"no such path"})");

    const auto& groups = t.kit.engine->groups();
    ASSERT_EQ(groups.size(), 1u);
    const ServerGroup& group = groups[0];
    EXPECT_EQ(group.state, HealthState::broken);
    EXPECT_EQ(ShortReason::line(group), "Server error (HTTP 404)");
    EXPECT_TRUE(group.differs.empty());
    ASSERT_EQ(group.sources.size(), 2u);
    for (const GroupSource& source : group.sources) {
      EXPECT_EQ(source.state, source.agent == "Cursor" ? HealthState::healthy : HealthState::broken)
          << source.agent;
    }
  }
}

TEST(HealthMonitorTransport, EntriesDecidedAlikeShareOneProbeAndResultsStayWithTheirOwnSetup) {
  TransportKit t;
  t.kit.discovered = {remoteEntry("Cursor", true), remoteEntry("Windsurf", true), remoteEntry("Code", false)};
  t.kit.make(t.operations);
  t.kit.startAndSettle();
  EXPECT_EQ(t.probes, 2) << "the two URL-only entries are one setup";
  EXPECT_EQ(t.snapshot("Windsurf").state, HealthState::healthy);
  EXPECT_EQ(t.server.posts, 2) << "one refused POST per setup";

  // A rediscovery of the same entries keeps every result; Windsurf now names http, which is a
  // new setup: it starts afresh and is checked as what it declares, while Cursor keeps its own.
  t.kit.discovered[1].transportInferred = false;
  t.kit.engine->refreshAll();
  t.kit.loop.runPending();
  t.kit.executor.runOne(); // discovery
  t.kit.loop.runPending();
  EXPECT_EQ(t.snapshot("Cursor").state, HealthState::healthy);
  EXPECT_EQ(t.snapshot("Windsurf").state, HealthState::unknown);
  EXPECT_EQ(t.snapshot("Code").state, HealthState::broken);
  t.kit.settle();
  EXPECT_EQ(t.probes, 4);
  EXPECT_EQ(t.snapshot("Cursor").state, HealthState::healthy);
  EXPECT_EQ(t.snapshot("Windsurf").state, HealthState::broken);
  EXPECT_EQ(t.snapshot("Windsurf").failureReason, t.snapshot("Code").failureReason);
}

} // namespace
} // namespace torvik::health_monitor_transport_test
