// The torvik executable's command line, run from outside in a temporary home: the help, the
// version and a refused option are answered at once, before anything starts or is written; Qt's
// own options still reach Qt.

#include "TorvikMcpHarness.h"
#include "model/AppGroup.h"
#include "platform/UniqueFd.h"
#include "support/TempHome.h"
#include "support/TorvikProcess.h"
#include "support/WaitUntil.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace torvik::torvik_command_line_e2e_test {
namespace {

using namespace std::chrono_literals;

const std::string kApp = TORVIK_APP_PATH;

// Everything the application would need to start, so that an answer that is not given up front
// shows as a start: the offscreen platform, and no session bus or display of the test's own.
std::map<std::string, std::string> environmentIn(const test::TempHome& home) {
  return e2e::environmentWith({{"HOME", home.path().string()},
                               {"QT_QPA_PLATFORM", "offscreen"},
                               {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                               {"DISPLAY", std::nullopt},
                               {"WAYLAND_DISPLAY", std::nullopt},
                               {"XDG_DATA_HOME", std::nullopt},
                               {"XDG_CONFIG_HOME", std::nullopt},
                               {"TORVIK_DEMO", std::nullopt}});
}

TEST(TorvikCommandLineE2E, AnswersHelpVersionAndUnknownOptionsWithoutStarting) {
  const e2e::CommandLineAnswer cases[] = {
      {{"--help"}, 0, "usage: torvik [--demo [--demo-widgets]]\n", ""},
      {{"--demo", "-h"}, 0, "usage: torvik [--demo [--demo-widgets]]\n", ""},
      {{"--version"}, 0, std::string("torvik ") + TORVIK_VERSION + "\n", ""},
      {{"--bogus"}, 64, "", "torvik: unknown argument: --bogus\nusage: torvik [--demo [--demo-widgets]]\n"},
      {{"--demo", "extra"}, 64, "", "torvik: unknown argument: extra\nusage: torvik"},
      {{"--version", "--bogus"}, 64, "", "torvik: unknown argument: --bogus\nusage: torvik"},
      {{"--help", "--bogus"}, 64, "", "torvik: unknown argument: --bogus\nusage: torvik"},
      {{"--demo-widgets"}, 64, "", "torvik: --demo-widgets belongs to --demo\nusage: torvik"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    test::TempHome home;
    e2e::expectAnswer(kApp, c, environmentIn(home));
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the home was written to";
  }
}

// Where no display opens, torvik says which one before Qt starts, which would abort it with words
// about reinstalling it. The environment of a session whose display is gone: no platform chosen
// by hand, and a runtime folder of its own, where a compositor listens that never answers.
TEST(TorvikCommandLineE2E, SaysWhichDisplayCannotBeOpenedInsteadOfStarting) {
  test::TempHome runtime;
  const std::filesystem::path silent = runtime.path() / "wayland-silent";
  const UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(silent.native().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, silent.c_str());
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener.get(), 4), 0);

  const std::string gone = runtime.path().string() + "/wayland-gone";
  const struct {
    std::optional<std::string> display;
    std::optional<std::string> waylandDisplay;
    std::string said;
  } cases[] = {
      {":999", std::nullopt, "torvik: cannot open the display :999\n"},
      {std::nullopt, "wayland-gone",
       "torvik: cannot open the Wayland display wayland-gone (cannot reach the compositor at " + gone +
           ": No such file or directory)\n"},
      {":999", "wayland-silent",
       "torvik: cannot open the Wayland display wayland-silent (the compositor did not answer in time) or "
       "the display :999\n"},
      {std::nullopt, std::nullopt, "torvik: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    test::TempHome home;
    auto environment = environmentIn(home);
    environment.erase("QT_QPA_PLATFORM");
    environment.erase("XDG_SESSION_TYPE");
    environment.erase("WAYLAND_SOCKET");
    environment["XDG_RUNTIME_DIR"] = runtime.path().string();
    if (c.display) {
      environment["DISPLAY"] = *c.display;
    }
    if (c.waylandDisplay) {
      environment["WAYLAND_DISPLAY"] = *c.waylandDisplay;
    }
    e2e::expectAnswer(kApp, {{}, 1, "", c.said}, environment);
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the home was written to";
  }
}

// A platform Qt has no plugin for is named too, by the option or the variable, instead of Qt's
// abort.
TEST(TorvikCommandLineE2E, SaysWhichPlatformCannotBeLoadedInsteadOfStarting) {
  const std::string said =
      "torvik: cannot open the platform bogus (Qt has no platform plugin of that name; it has ";
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> variable;
  } cases[] = {
      {{"-platform", "bogus"}, std::nullopt},
      {{"--demo"}, "bogus"},
      {{"-platform", "Bogus:option=1"}, "offscreen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    test::TempHome home;
    auto environment = environmentIn(home);
    environment.erase("QT_QPA_PLATFORM");
    if (c.variable) {
      environment["QT_QPA_PLATFORM"] = *c.variable;
    }
    e2e::expectAnswer(kApp, {c.arguments, 1, "", said}, environment);
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the home was written to";
  }
}

/// True when the process has the file open; false also when its entries are gone.
bool holdsOpen(pid_t pid, const std::filesystem::path& file) {
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && it != end; it.increment(error)) {
    std::error_code unread;
    if (std::filesystem::read_symlink(it->path(), unread) == file) {
      return true;
    }
  }
  return false;
}

// What keeps torvik from its data folder is said as it is: a folder it cannot write in at once,
// with what and why, without waiting for or naming another torvik; a torvik that holds the folder
// only once the wait for it ran out. A termination signal during that wait quits, with 0.
TEST(TorvikCommandLineE2E, SaysWhatKeepsItFromItsDataFolder) {
  const auto run = [](const test::TempHome& home) {
    return std::make_unique<e2e::TestProcess>(std::vector<std::string>{kApp}, environmentIn(home));
  };
  const std::string held =
      "torvik: another torvik runs over this data folder and did not let go of it within 10 seconds.\n";
  {
    SCOPED_TRACE("a file where the data folder should be");
    test::TempHome home;
    home.write(".local/share/torvik", "not a folder");
    auto app = run(home);
    const auto ended = app->wait(60s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, 1);
    const std::string said = app->errors(5s);
    EXPECT_NE(said.find("torvik: cannot write in its data folder: create folder " +
                        home.paths().dataDir().string() + ": Not a directory.\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("another torvik"), std::string::npos) << said;
  }

  // The test holds the folder, as a running torvik does.
  test::TempHome home;
  const auto lockFile = home.paths().dataDir() / "torvik.lock";
  std::filesystem::create_directories(lockFile.parent_path());
  const UniqueFd holder(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(holder.valid());
  ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
  {
    SCOPED_TRACE("held for longer than the wait");
    auto app = run(home);
    const auto ended = app->wait(60s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, 1);
    const std::string said = app->errors(5s);
    EXPECT_NE(said.find(held), std::string::npos) << said;
  }
  {
    SCOPED_TRACE("SIGTERM during the wait");
    auto app = run(home);
    ASSERT_TRUE(test::waitUntil([&] { return holdsOpen(app->pid(), lockFile); }, 60s))
        << "torvik did not come to the data folder";
    app->signal(SIGTERM);
    const auto ended = app->wait(60s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->exitCode, 0) << "ended by signal " << ended->signal;
    const std::string said = app->errors(5s);
    EXPECT_EQ(said.find(held), std::string::npos) << said;
  }
}

TEST(TorvikCommandLineE2E, PassesQtsOwnOptionsToQt) {
  test::TempHome home;
  test::TorvikProcess app(kApp, home, {"-platform", "offscreen", "--demo", "-reverse", "--demo-widgets"});
  ASSERT_TRUE(app.started());
  const auto container = AppGroup::demoContainerURL(home.paths());
  ASSERT_TRUE(container);
  const auto snapshot = *container / "widget-status.json";
  EXPECT_TRUE(test::waitUntil([&] { return std::filesystem::exists(snapshot); }, 120s))
      << "the demo did not run";
  EXPECT_FALSE(app.waitForExit(0ms)) << "torvik ended";
}

} // namespace
} // namespace torvik::torvik_command_line_e2e_test
