/*
 * Traces server entries to the desktop application they belong to, and checks that a server is not
 * started while its application is closed. The fixture lays out a temporary home with a runnable
 * program and a desktop entry, so real files, processes and sockets play the installed
 * application. Server entries go to HostApps, which answers from desktop entries, launcher
 * scripts, learned ports and running programs. The probe wrapper takes those answers to decide
 * between probing and reporting the application as closed.
 */
#include "engine/HostApps.h"

#include "GroupingTestKit.h"
#include "engine/DesktopApps.h"
#include "engine/HostAppProbe.h"
#include "engine/RunningPrograms.h"
#include "platform/ListeningPorts.h"
#include "support/LoopbackListener.h"
#include "support/TempHome.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace torvik::host_apps_test {
namespace {

namespace fs = std::filesystem;

// A home with one installed application, "Fake App": a copy of sleep(1) in its own install
// folder, announced by a desktop entry.
class HostAppsTest : public ::testing::Test {
protected:
  // A process started from the copy has its executable inside the install folder, which running
  // /bin/sleep itself would not give. The %U is a desktop entry placeholder for URLs, so the
  // program has to be recognised with it still in the Exec line.
  void SetUp() override {
    install = home.path() / "opt/FakeApp";
    fs::create_directories(install / "resources");
    program = install / "fakeapp";
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
    desktopEntry("fakeapp.desktop", "Fake App", program.string() + " %U");
  }

  // The file name without its suffix becomes the desktop id: "fakeapp.desktop" gives the "fakeapp"
  // the tests expect as the third field of HostApp. The exec text is written unquoted, so its
  // program path must hold no spaces.
  void desktopEntry(const std::string& file, const std::string& name, const std::string& exec) {
    home.write(".local/share/applications/" + file,
               "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n");
  }
  fs::path script(const std::string& relative, const std::string& text) {
    const auto path = home.write(relative, text);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  ServerConfig server(const std::string& command, std::vector<std::string> args = {}) {
    auto config = test::stdio("Code", "fake", command, std::move(args));
    return config;
  }

  // Declaration order matters here: install folder and apps derive from home, and hostApps is
  // built from kit, apps and programs, so each must come after what it uses.
  test::TempHome home;
  fs::path install;
  fs::path program;
  test::ResolverKit kit;
  // Built before SetUp writes the desktop entry, so the tests rely on the folder being read later
  // than construction.
  DesktopApps apps{{home.path() / ".local/share/applications"}, home.path().string(), {}};
  ProcRunningPrograms programs;
  HostApps hostApps{HostApps::Services{kit.resolver, apps, programs, {}}};
};

TEST_F(HostAppsTest, AProgramInsideAnInstallFolderBelongsToItsApp) {
  const HostApp fake{"Fake App", install.string(), "fakeapp"};
  EXPECT_EQ(hostApps.app(server(program.string()), {}), fake);
  // No file of this name is ever created: the match rests on the path alone.
  EXPECT_EQ(hostApps.app(server((install / "resources/helper").string()), {}), fake)
      << "anything below the install folder";

  fs::create_directories(home.path() / "bin");
  fs::create_symlink(program, home.path() / "bin/fake-link");
  // The link itself lies in bin, outside the install folder, so only its target can lead to the
  // app.
  EXPECT_EQ(hostApps.app(server((home.path() / "bin/fake-link").string()), {}), fake) << "links are followed";

  // The program stands behind a variable assignment and exec, both of which must be passed over to
  // reach its path.
  const auto launcher = script("bin/launch", "#!/bin/sh\nFAKE=1 exec " + program.string() + " \"$@\"\n");
  EXPECT_EQ(hostApps.app(server(launcher.string()), {}), fake) << "through a launcher script";

  EXPECT_EQ(hostApps.app(server("/usr/bin/env"), {}), std::nullopt);
  EXPECT_EQ(hostApps.bundlePath((install / "resources/x").string()), install.string());
  // With nested bundles the outermost one wins: Foo.app, not the Bar.app inside it.
  EXPECT_EQ(hostApps.bundlePath("/Applications/Foo.app/Contents/Frameworks/Bar.app/Contents/MacOS/bar"),
            "/Applications/Foo.app");
  // A developer tool shipped inside a bundle does not belong to that application, although its
  // path runs through an .app folder.
  EXPECT_EQ(hostApps.bundlePath("/Applications/Xcode.app/Contents/Developer/usr/bin/git"), std::nullopt);
  EXPECT_EQ(hostApps.bundlePath("relative/path"), std::nullopt);
}

TEST_F(HostAppsTest, LearnedPortsAndLoopbackArgumentsPointAtApps) {
  const LearnedPorts learned = {{7777, install.string()}};
  auto remote = test::remote("Cursor", "fake", "http://localhost:7777/mcp");
  EXPECT_EQ(hostApps.app(remote, learned)->name, "Fake App");
  EXPECT_EQ(hostApps.app(test::remote("Cursor", "fake", "http://example.com:7777/mcp"), learned),
            std::nullopt)
      << "not a loopback host";
  EXPECT_TRUE(hostApps.localPorts(test::remote("Cursor", "fake", "https://example.com/mcp")).empty());

  const auto launcher = script("bin/bridge", "#!/bin/sh\n# talks to localhost:3000 and localhost:3000\n"
                                             "exec /usr/bin/curl http://127.0.0.1:8080/x\n");
  const auto config =
      server(launcher.string(), {"--target", "http://[::1]:7777/sse", "http://example.com:1"});
  // Script ports come first, even from a comment line, then those of the arguments. 3000 is named
  // twice but listed once, 8080 follows, 7777 comes from the IPv6 loopback argument, and port 1 is
  // dropped because example.com is not loopback.
  EXPECT_EQ(hostApps.localPorts(config), (std::vector<int64_t>{3000, 8080, 7777}));
  // Neither 3000 nor 8080 was learned, so the search has to go on to 7777, the third port.
  EXPECT_EQ(hostApps.app(config, learned)->bundlePath, install.string());
  EXPECT_EQ(hostApps.app(config, {{7777, "/nowhere/gone"}}), std::nullopt) << "a learned app that is gone";
}

TEST_F(HostAppsTest, StartingTheAppsOwnProgramWouldOpenIt) {
  const HostApp fake{"Fake App", install.string(), "fakeapp"};
  EXPECT_EQ(hostApps.launchedApp(server(program.string())), fake);
  // A script argument means the program serves as a runtime for it and opens no window; the suffix
  // counts in either case, as SERVER.JS shows.
  EXPECT_EQ(hostApps.launchedApp(server(program.string(), {"server.mjs"})), std::nullopt);
  EXPECT_EQ(hostApps.launchedApp(server(program.string(), {"SERVER.JS"})), std::nullopt);
  auto electronNode = server(program.string());
  // The value is empty on purpose: the presence of the variable is enough.
  electronNode.env = {{"ELECTRON_RUN_AS_NODE", ""}};
  EXPECT_EQ(hostApps.launchedApp(electronNode), std::nullopt);
  EXPECT_EQ(hostApps.launchedApp(server((install / "resources/helper").string())), std::nullopt)
      << "another program of the install folder opens nothing";

  const auto launcher = script("bin/open-fake", "#!/bin/sh\nexec " + program.string() + " --mcp\n");
  // The --mcp flag is no script file, so this still counts as starting the app.
  EXPECT_EQ(hostApps.launchedApp(server(launcher.string())), fake);
  EXPECT_EQ(hostApps.launchedApp(test::remote("Code", "fake", "http://localhost:1/mcp")), std::nullopt);
}

TEST_F(HostAppsTest, ThisApplicationIsNeverAHostApp) {
  fs::create_directories(home.path() / "opt/torvik");
  fs::copy_file("/bin/sleep", home.path() / "opt/torvik/torvik");
  fs::copy_file("/bin/sleep", home.path() / "opt/torvik/torvik-mcp");
  // The entry makes the folder look like any installed application, so without the exclusion
  // torvik-mcp would match it just as the helper matches Fake App.
  desktopEntry("torvik.desktop", "torvik", (home.path() / "opt/torvik/torvik").string());
  EXPECT_EQ(hostApps.app(server((home.path() / "opt/torvik/torvik-mcp").string()), {}), std::nullopt);
}

TEST_F(HostAppsTest, AProcessFromTheInstallFolderCountsAsRunningUntilItEnds) {
  const HostApp fake{"Fake App", install.string(), "fakeapp"};
  EXPECT_FALSE(hostApps.isRunning(fake));

  // The child needs a moment before it shows up as running from the copy, hence the polling.
  test::SleepingChild running(program);
  ASSERT_GT(running.pid(), 0);
  EXPECT_TRUE(test::eventually([&] { return hostApps.isRunning(fake); }));
  EXPECT_TRUE(hostApps.isRunning(HostApp{"Renamed", "/elsewhere", "fakeapp"})) << "found by its desktop id";

  running.stop();
  EXPECT_TRUE(test::eventually([&] { return !hostApps.isRunning(fake); }));
}

TEST_F(HostAppsTest, TheProbeWrapperDoesNotStartAServerWhoseAppIsClosed) {
  int probes = 0;
  const auto probe = [&probes](const ServerConfig&, bool, std::stop_token) {
    ++probes;
    ProbeResult result;
    result.state = HealthState::broken;
    result.failureReason = "Exited after start (0)";
    return result;
  };
  const HostAppProbe wrapper(HostAppOperations::of(hostApps), probe, {}, {});

  // The command is the app's own program and the app is closed, so the wrapper answers by itself.
  // Tools stay nullopt, meaning not asked, rather than an empty list.
  const auto closed = wrapper(server(program.string()), true);
  EXPECT_EQ(probes, 0);
  EXPECT_EQ(closed.result.state, HealthState::broken);
  EXPECT_EQ(closed.result.failureReason, "Needs Fake App open");
  EXPECT_TRUE(closed.result.appWasClosed);
  EXPECT_EQ(closed.result.tools, std::nullopt);
  EXPECT_EQ(closed.lookup.app->name, "Fake App");
  EXPECT_TRUE(closed.lookup.lookedUp.empty());

  // A helper of the app is probed; its failure comes back with the app found closed.
  const auto failed = wrapper(server((install / "resources/helper").string()), true);
  EXPECT_EQ(probes, 1);
  EXPECT_FALSE(failed.result.appWasClosed);
  EXPECT_EQ(failed.lookup.app->name, "Fake App");
  EXPECT_EQ(failed.lookup.appRunning, false);

  test::SleepingChild running(program);
  // Without this wait the wrapper could still find the app closed and skip the probe.
  ASSERT_TRUE(test::eventually([&] { return hostApps.isRunning(*closed.lookup.app); }));
  const auto open = wrapper(server(program.string()), true);
  EXPECT_EQ(probes, 2) << "with the app open the server is probed";
  EXPECT_EQ(open.lookup.appRunning, true);
}

TEST_F(HostAppsTest, TheApplicationListeningOnALoopbackPortIsFound) {
  // This test's own executable is installed as an application, and it listens.
  const fs::path self = fs::canonical("/proc/self/exe");
  desktopEntry("unit-tests.desktop", "Unit Tests", self.string());
  test::LoopbackListener listener(AF_INET);
  ASSERT_GT(listener.port(), 0);
  // The product gives the listener query 3 s; a loaded machine's sanitized build may need more to
  // read every process's descriptors.
  const HostApps patient{HostApps::Services{
      kit.resolver, apps, programs, [](int port, double) { return ListeningPorts::pids(port, 60.0); }}};

  const auto found = patient.listeningApp(listener.port());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "Unit Tests");
  EXPECT_EQ(found->bundlePath, self.parent_path().string());
  EXPECT_TRUE(patient.portIsTaken(listener.port()));

  // The listener closes when the lambda returns, leaving a port number that was valid a moment ago
  // but has no listener.
  const int closedPort = [] {
    test::LoopbackListener gone(AF_INET);
    return gone.port();
  }();
  EXPECT_EQ(patient.listeningApp(closedPort), std::nullopt);
  EXPECT_FALSE(patient.portIsTaken(closedPort));
  // 0 and 70000 lie outside the range of TCP ports, 1 to 65535, and yield no app.
  EXPECT_EQ(patient.listeningApp(0), std::nullopt);
  EXPECT_EQ(patient.listeningApp(70000), std::nullopt);
}

} // namespace
} // namespace torvik::host_apps_test
