// The yul source against a real listener on a loopback port: the fixture server, started from a
// folder that is (or is not) a yul checkout, serves the list.

#include "HTTPTestServer.h"
#include "probe/YulSource.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <thread>

namespace torvik::yul_source_e2e_test {
namespace {

class YulSourceE2E : public ::testing::Test {
protected:
  // Passes the fixture's own services, so a test can read from access afterwards what the
  // discovery noted.
  std::vector<ServerConfig> discover(const e2e::FixtureServer& server) {
    return YulSource::discover(server.url("/api/mcp/servers"), services);
  }
  std::map<std::string, std::string> environment(const std::string& status = "200") {
    // One entry for each case: a URL with a key, a command line with a numeric variable, and a
    // disabled server that must not be reported.
    const auto list = folder.write("list.json", R"({"servers":[
        {"enabled":true,"name":"docs","path":"https://docs.example/mcp","apiKey":"k-123456"},
        {"enabled":true,"name":"local","path":"/opt/tools/server --stdio","env":{"LEVEL":2}},
        {"enabled":false,"name":"off","path":"pkg"}]})");
    return {{"YUL_LIST_FILE", list.string()}, {"YUL_STATUS", status}};
  }
  int listRequests(const e2e::FixtureServer& server) {
    int count = 0;
    for (const auto& line : server.requests()) {
      count += line.find("/api/mcp/servers") != std::string::npos ? 1 : 0;
    }
    return count;
  }
  // The server's log reaches us through a pipe and a reader thread: give a request that was
  // answered a moment to show up before counting it.
  int awaitListRequests(const e2e::FixtureServer& server, int wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int count = listRequests(server);
    while (count < wanted && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      count = listRequests(server);
    }
    return count;
  }

  test::TempHome folder;
  e2e::ProbeRig rig;
  YulSource::AccessFlag access;
  // Declared last because members are initialised in order of declaration and this one is built
  // from rig and access.
  YulSource::Services services{rig.http, rig.resolver, access, rig.clock};
};

TEST_F(YulSourceE2E, CheckoutListenerServesItsServers) {
  folder.write("package.json", R"({"name":"ostrin","private":true})");
  e2e::FixtureServer server(environment(), folder.path().string());
  // No port means that the server did not start; its output then says why.
  ASSERT_GT(server.port(), 0) << server.process().output();
  const auto records = discover(server);
  // Two of the three entries, since "off" is disabled. The assertion also guards the indexing
  // below.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, "yul:sidecar:global:docs");
  EXPECT_EQ(records[0].transport, TransportKind::http);
  EXPECT_EQ(records[0].headers, (TextMap{{"Authorization", "Bearer k-123456"}}));
  // The path is split at the space: "/opt/tools/server --stdio" gives the command and one
  // argument, and the number 2 in env becomes the text "2".
  EXPECT_EQ(records[1].command, "/opt/tools/server");
  EXPECT_EQ(records[1].args, std::vector<std::string>{"--stdio"});
  EXPECT_EQ(records[1].env, (TextMap{{"LEVEL", "2"}}));
  EXPECT_EQ(records[1].source.label, "yul");
  EXPECT_FALSE(access.needsAccess());
}

TEST_F(YulSourceE2E, ListenerOutsideACheckoutIsNeverAsked) {
  // The listener would serve the same list with status 200; the different package name is what has
  // to keep it from being asked.
  folder.write("package.json", R"({"name":"not-yul"})");
  e2e::FixtureServer server(environment(), folder.path().string());
  ASSERT_GT(server.port(), 0);
  EXPECT_TRUE(discover(server).empty());
  EXPECT_EQ(listRequests(server), 0);
}

TEST_F(YulSourceE2E, AccessRequestIsRemembered) {
  // The name alone marks the checkout: the private field of the first test is absent, and the list
  // is still requested.
  folder.write("package.json", R"({"name":"ostrin"})");
  e2e::FixtureServer server(environment("401"), folder.path().string());
  ASSERT_GT(server.port(), 0);
  EXPECT_TRUE(discover(server).empty());
  EXPECT_TRUE(access.needsAccess());
  // Shows that the empty result came from the 401 answer and not from a listener that was never
  // asked.
  EXPECT_EQ(awaitListRequests(server, 1), 1);
}

TEST_F(YulSourceE2E, ClosedPortSendsNothing) {
  const int port = e2e::freePort();
  EXPECT_TRUE(
      YulSource::discover("http://127.0.0.1:" + std::to_string(port) + "/api/mcp/servers", services).empty());
  // An unreachable port must not look like a refusal: only the 401 above sets the flag.
  EXPECT_FALSE(access.needsAccess());
}

} // namespace
} // namespace torvik::yul_source_e2e_test
