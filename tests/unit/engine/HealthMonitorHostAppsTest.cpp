/*
 * Checks servers that depend on a desktop app: while the app is closed they wait for it instead of
 * counting as failed, and once it runs they are checked. A fake desktop answers the engine's
 * questions about apps and ports, and the tests open or close the app between steps. The link to
 * the app comes from the server's program, its command, or a loopback port on which the app was
 * once seen listening. Such a port is stored, so the link still holds after the app has closed.
 */
#include "EngineTestKit.h"
#include "engine/HealthMonitor.h"
#include "model/AppPreferences.h"

#include <gtest/gtest.h>

namespace torvik::health_monitor_host_apps_test {
namespace {

using namespace std::chrono_literals;
using test::EngineKit;
using test::entry;
using test::failed;
using test::healthy;
namespace Keys = AppPreferences::Keys;

// One desktop app, Foo, and what the engine may learn of it; the test says whether it runs.
struct FakeDesktop {
  HostApp foo{"Foo", "/opt/Foo", "foo"};
  bool running = false;
  std::set<std::string> belongToFoo;  ///< servers whose program lies in Foo's folder
  std::set<std::string> wouldOpenFoo; ///< servers whose command is Foo's own program
  // What a server's config points at, by server name; listening says which app answers on a port.
  // The two are separate because the engine has to connect them itself.
  std::map<std::string, std::vector<int64_t>> ports;
  std::map<int64_t, HostApp> listening;
  int listenerQueries = 0;

  // The functions read the fields when they are called, so a test can change running or the ports
  // after the engine has been made. The fake must therefore be there for as long as the engine
  // asks.
  HostAppOperations operations() {
    HostAppOperations ops;
    ops.hostAppOf = [this](const ServerConfig& config,
                           const LearnedPorts& learned) -> std::optional<HostApp> {
      if (belongToFoo.contains(config.name)) {
        return foo;
      }
      for (const auto port : ports[config.name]) {
        // A port counts only if the engine passes it in as learned with Foo's path. Having the
        // port in its config does not yet tie a server to the app.
        if (learned.contains(port) && learned.at(port) == foo.bundlePath) {
          return foo;
        }
      }
      return std::nullopt;
    };
    ops.launchedAppOf = [this](const ServerConfig& config) -> std::optional<HostApp> {
      return wouldOpenFoo.contains(config.name) ? std::optional(foo) : std::nullopt;
    };
    ops.appIsRunning = [this](const HostApp& app) { return app == foo && running; };
    ops.listeningApp = [this](int64_t port) -> std::optional<HostApp> {
      ++listenerQueries;
      const auto found = listening.find(port);
      return found == listening.end() ? std::nullopt : std::optional(found->second);
    };
    ops.portIsTaken = [](int64_t) { return false; };
    ops.localPorts = [this](const ServerConfig& config) { return ports[config.name]; };
    return ops;
  }
};

TEST(HealthMonitorHostApps, ServersWaitForTheirClosedAppAndAreCheckedOnceItRuns) {
  EngineKit kit;
  FakeDesktop desktop;
  desktop.belongToFoo = {"appserver"};
  desktop.wouldOpenFoo = {"opener"};
  kit.defaults->set(Keys::kProbeInterval, 0); // no timer of the engine's own
  kit.discovered = {entry("appserver"), entry("opener"), entry("plain")};
  // The two servers come to the same state by different ways: appserver is probed and its failure
  // is put down to the closed app, while opener is held back without a probe.
  kit.results["appserver"] = failed("Timed out after 20s", true);
  auto ops = kit.operations();
  ops.hostApps = desktop.operations();
  HealthMonitor& engine = kit.make(std::move(ops));
  kit.startAndSettle();

  EXPECT_EQ(kit.probedNames(), (std::vector<std::string>{"appserver", "plain"}))
      << "starting the opener would open the app";
  for (const char* name : {"appserver", "opener"}) {
    SCOPED_TRACE(name);
    const ServerSnapshot* waiting = kit.snapshot(name);
    EXPECT_EQ(waiting->state, HealthState::needsApp);
    EXPECT_EQ(waiting->failureReason, "Needs Foo open");
    EXPECT_EQ(waiting->hostApp, desktop.foo);
  }
  EXPECT_EQ(engine.closedHostApp(kit.snapshot("appserver")->config), desktop.foo);
  EXPECT_EQ(engine.awaitedApps(), std::vector<HostApp>{desktop.foo});

  engine.hostAppLaunched("/opt/Other", std::nullopt);
  EXPECT_EQ(kit.loop.pendingTimers(), 1u) << "only the watch's next look: no server waits for that app";

  kit.probes.clear();
  // The watch looks every 3 s. At 3 s Foo is closed, at 6 s it is seen running, and at 9 s, after
  // the pause for its start, the two waiting servers are probed. The plain server is not probed
  // again.
  kit.advance(3s);
  EXPECT_TRUE(kit.probes.empty()) << "still closed";
  desktop.running = true;
  // Without an entry in the results the server answers as healthy, as it would once its app is
  // open.
  kit.results.erase("appserver");
  kit.advance(3s); // the watch sees Foo running
  EXPECT_TRUE(kit.probes.empty()) << "the app is given a moment first";
  kit.advance(3s);
  EXPECT_EQ(kit.probedNames(), (std::vector<std::string>{"appserver", "opener"}))
      << "one group after the other";
  EXPECT_EQ(kit.snapshot("appserver")->state, HealthState::healthy);
  EXPECT_EQ(kit.snapshot("opener")->state, HealthState::healthy);
  EXPECT_TRUE(engine.awaitedApps().empty());
  EXPECT_EQ(kit.loop.pendingTimers(), 0u) << "nothing is polled while no server waits";
}

TEST(HealthMonitorHostApps, TheAppOnALoopbackPortIsLearnedOnceAndRemembered) {
  EngineKit kit;
  FakeDesktop desktop;
  desktop.ports["web"] = {7777};
  desktop.listening[7777] = desktop.foo;
  desktop.running = true;
  ServerConfig web = entry("web");
  web.transport = TransportKind::http;
  // A server reached by URL has no program to match against Foo's folder, so the port is the one
  // thing that can lead to the app.
  web.command.reset();
  web.url = "http://127.0.0.1:7777/mcp";
  kit.discovered = {web};
  auto ops = kit.operations();
  ops.hostApps = desktop.operations();
  HealthMonitor& engine = kit.make(std::move(ops));
  std::vector<MonitorField> told;
  engine.changed().connect([&](MonitorField field) {
    if (field == MonitorField::learnedHostPorts) {
      told.push_back(field);
    }
  });
  kit.startAndSettle();
  const LearnedPorts learned = {{7777, "/opt/Foo"}};
  EXPECT_EQ(engine.learnedHostPorts(), learned);
  EXPECT_EQ(AppPreferences::loadHostAppPorts(*kit.defaults), learned) << "kept for the next run";
  EXPECT_EQ(engine.lookedUpPorts(), std::set<int64_t>{7777});
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(desktop.listenerQueries, 1);

  engine.refreshAll();
  kit.settle();
  EXPECT_EQ(desktop.listenerQueries, 1) << "a port is looked up once a run";
  EXPECT_EQ(told.size(), 1u);

  // The app is closed and the port refuses, so the listener could not be asked now. The stored
  // pair of 7777 and /opt/Foo is what turns the refusal into waiting for Foo, and the query count
  // stays at 1.
  desktop.running = false;
  kit.results["web"] = failed("Connection refused");
  engine.refreshAll();
  kit.settle();
  EXPECT_EQ(kit.snapshot("web")->state, HealthState::needsApp);
  EXPECT_EQ(kit.snapshot("web")->failureReason, "Needs Foo open");
  EXPECT_EQ(desktop.listenerQueries, 1);
}

} // namespace
} // namespace torvik::health_monitor_host_apps_test
