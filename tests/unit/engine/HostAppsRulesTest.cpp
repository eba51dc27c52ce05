/*
 * Checks the rules that tie a server to the application hosting it: the programs named in a launch
 * script, the loopback port in a URL, what a port lookup learns or forgets, and which groups wait
 * for an app. The functions get their input as arguments, and the port lookup also gets its system
 * queries as callbacks, so plain tables and the small LookupWorld stand in for a real machine.
 */
#include "GroupingTestKit.h"
#include "engine/HostApps.h"

#include <gtest/gtest.h>

namespace torvik::host_apps_rules_test {
namespace {

TEST(HostAppsRules, ScriptProgramsPassOverLauncherWords) {
  struct Case {
    const char* script;
    std::vector<std::string> programs;
  };
  // Assignments, exec, nohup and command are passed over and the next word is the program. In the
  // first script that is env, not the node behind it. Quotes are removed, so a path with a space
  // stays whole, and a line made up of launcher words gives nothing.
  const Case cases[] = {
      {"#!/bin/sh\nexec env FOO=1 node x.js\n", {"env"}},
      {"FOO=1 nohup /opt/App.app/Contents/MacOS/app --serve\n", {"/opt/App.app/Contents/MacOS/app"}},
      {"# exec /opt/x\n\n   \t\n", {}},
      {"/bin/run --url=x\n", {"/bin/run"}},
      {"command 'quoted program' arg\r\nPATH=/x:$PATH exec \"/opt/My App/run\"\n",
       {"quoted program", "/opt/My App/run"}},
      {"A=/b=c /usr/bin/true\n", {"/usr/bin/true"}},
      {"exec nohup command\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(HostApps::scriptPrograms(c.script), c.programs);
  }
}

TEST(HostAppsRules, LoopbackPortOfAURL) {
  struct Case {
    const char* url;
    std::optional<int64_t> port;
  };
  // A port in the URL wins. Otherwise https gives 443, and http or a missing scheme gives 80.
  // Scheme and host match in any letter case, and a host that is not loopback has no local port.
  const Case cases[] = {
      {"http://localhost:9000/mcp", 9000},
      {"http://LOCALHOST:9000", 9000},
      {"https://127.0.0.1/mcp", 443},
      {"http://127.0.0.1/mcp", 80},
      {"//localhost/x", 80},
      {"http://[::1]:7777/sse", 7777},
      {"HTTPS://localhost", 443},
      {"http://example.com:9000", std::nullopt},
      {"not a url at all", std::nullopt},
      {"http://localhost:99999/", 99999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(HostApps::localPort(c.url), c.port);
  }
}

// A small model of who holds which port. Tests change its maps between calls to play the passing
// of time, and read the asked list to see which ports were queried.
struct LookupWorld {
  std::map<int64_t, HostApp> listening; ///< ports held by applications
  std::set<int64_t> taken;              ///< ports held by other processes
  std::vector<int64_t> asked;           ///< every port whose listener was queried

  HostLookup lookUp(bool healthy,
                    const LearnedPorts& learned,
                    const std::set<int64_t>& skip,
                    std::vector<int64_t> ports) {
    return HostApps::lookUp(
        ServerConfig{}, healthy, learned, skip, ports,
        [](const ServerConfig&, const LearnedPorts& map) -> std::optional<HostApp> {
          // Resolves the app through the map it is given and nothing else, so the app in a result
          // reveals which ports the lookup had learned by then.
          if (const auto found = map.find(7777); found != map.end()) {
            return HostApp{"App", found->second, std::nullopt};
          }
          return std::nullopt;
        },
        [this](int64_t port) -> std::optional<HostApp> {
          asked.push_back(port);
          const auto found = listening.find(port);
          return found == listening.end() ? std::nullopt : std::optional(found->second);
        },
        [this](int64_t port) { return taken.contains(port); });
  }
};

TEST(HostAppsRules, AHealthyServerTeachesWhichAppHoldsItsPort) {
  LookupWorld world;
  world.listening[7777] = HostApp{"App", "/opt/App", "app"};
  // 7777 is new and held by an app, so it is learned. 8080 was learned but no app holds it now,
  // and since the server is healthy that is enough to forget it.
  const auto lookup = world.lookUp(true, {{8080, "/opt/Old"}}, {}, {7777, 8080});
  EXPECT_EQ(lookup.lookedUp, (std::set<int64_t>{7777, 8080}));
  EXPECT_EQ(lookup.learned, (LearnedPorts{{7777, "/opt/App"}}));
  EXPECT_EQ(lookup.forgotten, (std::set<int64_t>{8080})) << "no application listens there any more";
  ASSERT_TRUE(lookup.app);
  // The incoming map had no 7777, so the app can be found here just because the port learned in
  // this very lookup was passed on.
  EXPECT_EQ(lookup.app->bundlePath, "/opt/App");

  LookupWorld skipped;
  skipped.listening[7777] = HostApp{"App", "/opt/App", "app"};
  EXPECT_TRUE(skipped.lookUp(true, {}, {7777}, {7777}).lookedUp.empty());
  EXPECT_TRUE(skipped.asked.empty()) << "a port looked up earlier in the run is not queried again";
}

TEST(HostAppsRules, AFailingServerQueriesOnlyLearnedPorts) {
  LookupWorld world;
  // With nothing learned about 7777, a failing server gives no reason to ask who listens there.
  const auto unknownPort = world.lookUp(false, {}, {}, {7777});
  EXPECT_TRUE(world.asked.empty());
  EXPECT_TRUE(unknownPort.lookedUp.empty());

  const auto nothingListens = world.lookUp(false, {{7777, "/opt/App"}}, {}, {7777});
  // A silent port may simply mean that the app is closed. The port is not marked as looked up,
  // which leaves it open to a later query, and the learned app is still named.
  EXPECT_TRUE(nothingListens.lookedUp.empty());
  EXPECT_EQ(nothingListens.learned, (LearnedPorts{{7777, "/opt/App"}})) << "kept while nothing listens";
  ASSERT_TRUE(nothingListens.app);
  EXPECT_EQ(nothingListens.app->bundlePath, "/opt/App");

  // Now some process that is no application holds the port, so the learned owner is out of date
  // and dropped, and with it the app.
  world.taken.insert(7777);
  const auto otherProcess = world.lookUp(false, {{7777, "/opt/App"}}, {}, {7777});
  EXPECT_EQ(otherProcess.lookedUp, (std::set<int64_t>{7777}));
  EXPECT_EQ(otherProcess.forgotten, (std::set<int64_t>{7777}));
  EXPECT_TRUE(otherProcess.learned.empty());
  EXPECT_FALSE(otherProcess.app);

  // 7777 is still in the taken set as well. The application found listening decides, and its path
  // replaces the old one.
  world.listening[7777] = HostApp{"New", "/opt/New", std::nullopt};
  const auto newOwner = world.lookUp(false, {{7777, "/opt/App"}}, {}, {7777});
  EXPECT_EQ(newOwner.learned, (LearnedPorts{{7777, "/opt/New"}}));
  EXPECT_TRUE(newOwner.forgotten.empty());
}

TEST(HostAppsRules, GroupsThatWaitForALaunchedApp) {
  const HostApp figma{"Figma", "/opt/Figma", "figma"};
  auto waiting = test::snapshot(test::stdio("Code", "Figma MCP", "/opt/Figma/mcp"), HealthState::needsApp);
  waiting.hostApp = figma;
  auto elsewhere = test::snapshot(test::stdio("Code", "other", "/opt/Other/x"), HealthState::needsApp);
  elsewhere.hostApp = HostApp{"Other", "/opt/Other", std::nullopt};
  // Has the same app but is not waiting for it, so its group must stay out of the results below.
  auto healthyWithApp = test::snapshot(test::stdio("Code", "fine", "/opt/Figma/mcp"));
  healthyWithApp.hostApp = figma;

  ServerGroup figmaGroup;
  figmaGroup.name = "figma-mcp";
  figmaGroup.state = HealthState::needsApp;
  ServerGroup otherGroup;
  otherGroup.name = "Other";
  otherGroup.state = HealthState::needsApp;
  ServerGroup fineGroup;
  fineGroup.name = "fine";
  fineGroup.state = HealthState::healthy;
  const std::vector<ServerGroup> groups = {figmaGroup, otherGroup, fineGroup};
  const std::vector<ServerSnapshot> servers = {waiting, elsewhere, healthyWithApp};

  // The path alone is enough here, and the id alone in the next call, where the path matches
  // nothing. The server "Figma MCP" belongs to the group "figma-mcp", so names are compared in
  // normalized form.
  EXPECT_EQ(HostApps::groupsWaitingFor(groups, servers, "/opt/Figma", std::nullopt),
            std::vector<std::string>{"figma-mcp"});
  EXPECT_EQ(HostApps::groupsWaitingFor(groups, servers, "/elsewhere", "figma"),
            std::vector<std::string>{"figma-mcp"});
  EXPECT_TRUE(HostApps::groupsWaitingFor(groups, servers, "/opt/Nothing", "nothing").empty());
  EXPECT_EQ(HostApps::awaitedApps(groups, servers), (std::vector<HostApp>{figma, *elsewhere.hostApp}));
  // The server list still holds two waiting snapshots, but the one group passed is healthy, so no
  // app is awaited.
  EXPECT_TRUE(HostApps::awaitedApps({fineGroup}, servers).empty());
}

} // namespace
} // namespace torvik::host_apps_rules_test
