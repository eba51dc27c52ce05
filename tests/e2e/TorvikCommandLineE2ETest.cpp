// The torvik executable's command line, run from outside in a temporary home: the help, the
// version and a refused option are answered at once, before anything starts or is written; Qt's
// own options still reach Qt.

#include "TorvikMcpHarness.h"
#include "model/AppGroup.h"
#include "platform/UniqueFd.h"
#include "support/TempHome.h"
#include "support/TorvikProcess.h"
#include "support/WaitUntil.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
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
