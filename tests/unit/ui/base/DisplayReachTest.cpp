/*
 * Runs DisplayReach on made-up environments with fake openers, so no case needs a real display.
 * One test checks the order of platforms that the variables lead to; the other two check the
 * sentence that problem() returns, or its absence when some platform would do. The fakes write to
 * a list before they answer, so a case also pins which displays were probed and in what order. An
 * extra probe therefore fails a case even where the sentence is right.
 */
#include "ui/base/DisplayReach.h"

#include <gtest/gtest.h>

namespace torvik::display_reach_test {
namespace {

using Globals = Expected<std::vector<std::string>, std::string>;

// For problem() any list of globals means that the compositor answered; the cases here differ only
// in whether there is a list or an error.
const Globals kAnswers = std::vector<std::string>{"wl_compositor", "wl_seat"};
// The text ends up in brackets in the expected sentences, so it must stay the same as noAnswer in
// the test below.
const Globals kSilent = Unexpected(std::string("the compositor did not answer in time"));

/// A desktop's environment: the variables a case names, nothing else (each starts empty).
struct Variables {
  std::string platform{};
  std::string sessionType{};
  std::string display{};
  std::string waylandDisplay{};
  std::string waylandSocket{};
  // The exception to the empty start: a relative Wayland name is looked up under this folder, so
  // wayland-1 becomes /run/user/1000/wayland-1. Cases about a missing folder set it to the empty
  // string, which counts as not set.
  std::string runtimeDir = "/run/user/1000";
};

// The six values are all strings and go by position, so this order must follow that of
// Environment; two swapped ones would still compile and show only as odd failures.
DisplayReach::Environment environmentOf(const Variables& v) {
  return {v.platform, v.sessionType, v.display, v.waylandDisplay, v.waylandSocket, v.runtimeDir};
}

// With no platform named, either the session type wayland or a set WAYLAND_DISPLAY puts wayland
// ahead, and a session type of x11 does not take it away again. xcb is there even when no variable
// is set. A named platform replaces this list altogether.
TEST(DisplayReach, QtTriesWaylandFirstWhereNamedAndX11Last) {
  const struct {
    Variables variables;
    // Plain platform names: "XCB:nograb;wayland-egl;;" is split at the semicolons, put in lower
    // case, loses what follows the colon and drops its empty entries, which leaves xcb and
    // wayland-egl.
    std::vector<std::string> order;
  } cases[] = {
      {{}, {"xcb"}},
      {{.display = ":0"}, {"xcb"}},
      {{.display = ":0", .waylandDisplay = "wayland-1"}, {"wayland", "xcb"}},
      {{.sessionType = "wayland"}, {"wayland", "xcb"}},
      {{.sessionType = "x11", .waylandDisplay = "wayland-1"}, {"wayland", "xcb"}},
      {{.platform = "offscreen", .waylandDisplay = "wayland-1"}, {"offscreen"}},
      {{.platform = "XCB:nograb;wayland-egl;;"}, {"xcb", "wayland-egl"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variables.platform + "|" + c.variables.sessionType + "|" + c.variables.waylandDisplay);
    EXPECT_EQ(DisplayReach::platforms(environmentOf(c.variables)), c.order);
  }
}

// One usable platform is enough for no problem; otherwise the reasons are joined with "or" in the
// order tried. With both gone, the silent wayland-1 comes first with its error in brackets, then
// localhost:10.0.
TEST(DisplayReach, SaysWhichDisplaysCannotBeOpenedWhereQtWouldFindNoPlatform) {
  const std::string noAnswer = " (the compositor did not answer in time)";
  const struct {
    const char* name;
    Variables variables;
    // What the X opener would return if called. It is true in "no display at all" and a problem is
    // still expected, since without DISPLAY there is nothing to open.
    bool xOpens;
    Globals compositor;
    // Empty when a platform opens or needs no display, as offscreen does even after xcb has
    // failed.
    std::optional<std::string> problem;
    // The exact probes in order. It is empty where the variables alone decide: a compositor passed
    // as a descriptor, a relative name without a runtime folder, or a platform that needs no
    // display.
    std::vector<std::string> tried;
  } cases[] = {
      {"no display at all",
       {},
       true,
       kAnswers,
       "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)",
       {}},
      {"an X server that answers", {.display = ":0"}, true, kAnswers, std::nullopt, {"x :0"}},
      {"a stale DISPLAY", {.display = ":999"}, false, kAnswers, "cannot open the display :999", {"x :999"}},
      {"a compositor that answers",
       {.display = ":999", .waylandDisplay = "wayland-1"},
       false,
       kAnswers,
       std::nullopt,
       {"wayland /run/user/1000/wayland-1"}},
      {"a silent compositor, with X to fall back on",
       {.display = ":0", .waylandDisplay = "wayland-1"},
       true,
       kSilent,
       std::nullopt,
       {"wayland /run/user/1000/wayland-1", "x :0"}},
      {"a silent compositor alone",
       {.waylandDisplay = "wayland-1"},
       true,
       kSilent,
       "cannot open the Wayland display wayland-1" + noAnswer,
       {"wayland /run/user/1000/wayland-1"}},
      {"both gone",
       {.display = "localhost:10.0", .waylandDisplay = "wayland-1"},
       false,
       kSilent,
       "cannot open the Wayland display wayland-1" + noAnswer + " or the display localhost:10.0",
       {"wayland /run/user/1000/wayland-1", "x localhost:10.0"}},
      {"a Wayland session without WAYLAND_DISPLAY",
       {.sessionType = "wayland", .display = ":999"},
       false,
       kSilent,
       "cannot open the Wayland display wayland-0" + noAnswer + " or the display :999",
       {"wayland /run/user/1000/wayland-0", "x :999"}},
      {"Wayland asked for, X not tried",
       {.platform = "wayland", .display = ":0", .waylandDisplay = "wayland-1"},
       true,
       kSilent,
       "cannot open the Wayland display wayland-1" + noAnswer,
       {"wayland /run/user/1000/wayland-1"}},
      {"X11 asked for without DISPLAY",
       {.platform = "xcb", .waylandDisplay = "wayland-1"},
       true,
       kAnswers,
       "cannot open an X display (DISPLAY is not set)",
       {}},
      {"a platform that needs no display", {.platform = "offscreen"}, false, kSilent, std::nullopt, {}},
      {"a platform that needs none after one that fails",
       {.platform = "xcb;offscreen", .display = ":999"},
       false,
       kSilent,
       std::nullopt,
       {"x :999"}},
      {"a compositor handed down as a descriptor",
       {.waylandDisplay = "wayland-1", .waylandSocket = "5"},
       false,
       kSilent,
       std::nullopt,
       {}},
      {"a relative Wayland display without a runtime folder",
       {.waylandDisplay = "wayland-1", .runtimeDir = ""},
       false,
       kAnswers,
       "cannot open the Wayland display wayland-1 (XDG_RUNTIME_DIR is not set)",
       {}},
      {"a Wayland display given as a path",
       {.waylandDisplay = "/tmp/compositor", .runtimeDir = ""},
       false,
       kAnswers,
       std::nullopt,
       {"wayland /tmp/compositor"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> tried;
    // The third opener, which looks up plugins, is left out here, and offscreen is then accepted
    // without a check.
    const DisplayReach::Openers openers{[&](const std::string& display) {
                                          tried.push_back("x " + display);
                                          return c.xOpens;
                                        },
                                        [&](const std::filesystem::path& socket) {
                                          // Gets the full socket path: a name is joined to the
                                          // runtime folder, an absolute path stays as it is, and a
                                          // Wayland session without WAYLAND_DISPLAY leads to
                                          // wayland-0.
                                          tried.push_back("wayland " + socket.string());
                                          return c.compositor;
                                        }};
    EXPECT_EQ(DisplayReach::problem(environmentOf(c.variables), openers), c.problem);
    EXPECT_EQ(tried, c.tried);
  }
}

// A platform Qt has no plugin for would abort the process as no display does: it is named, with the
// ones Qt has. The plugins are looked up only for a platform named by hand other than X11 and
// Wayland, and where they cannot be told nothing is refused.
TEST(DisplayReach, NamesAPlatformQtHasNoPluginFor) {
  const std::vector<std::string> installed = {"offscreen", "wayland", "wayland-egl", "xcb"};
  // Lists the names of installed in the same order, so the two must be changed together.
  const std::string missing =
      " (Qt has no platform plugin of that name; it has offscreen, wayland, wayland-egl, xcb)";
  const struct {
    const char* name;
    Variables variables;
    // An empty list stands for plugins that cannot be told, and then even bogus is let through.
    std::vector<std::string> plugins;
    std::optional<std::string> problem;
    // For "bogus;xcb" on :999 this is the lookup for bogus, then the X probe; both fail, so both
    // appear in the sentence. With :0 the second opens and the missing plugin is not reported.
    std::vector<std::string> tried;
  } cases[] = {
      {"one Qt has", {.platform = "offscreen"}, installed, std::nullopt, {"plugins"}},
      {"one Qt lacks",
       {.platform = "bogus", .display = ":0"},
       installed,
       "cannot open the platform bogus" + missing,
       {"plugins"}},
      {"one Qt lacks, then one that opens",
       {.platform = "bogus;xcb", .display = ":0"},
       installed,
       std::nullopt,
       {"plugins", "x :0"}},
      {"one Qt lacks, then a display that does not open",
       {.platform = "bogus;xcb", .display = ":999"},
       installed,
       "cannot open the platform bogus" + missing + " or the display :999",
       {"plugins", "x :999"}},
      {"a Wayland variant Qt has",
       {.platform = "wayland-egl", .waylandDisplay = "wayland-1"},
       installed,
       std::nullopt,
       {"plugins", "wayland /run/user/1000/wayland-1"}},
      {"the desktop's own two are not looked up",
       {.display = ":0", .waylandDisplay = "wayland-1"},
       installed,
       std::nullopt,
       {"wayland /run/user/1000/wayland-1"}},
      {"plugins that cannot be told refuse nothing", {.platform = "bogus"}, {}, std::nullopt, {"plugins"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> tried;
    const DisplayReach::Openers openers{[&](const std::string& display) {
                                          tried.push_back("x " + display);
                                          // Only :0 opens, so a case picks success or failure
                                          // through its DISPLAY value.
                                          return display == ":0";
                                        },
                                        [&](const std::filesystem::path& socket) {
                                          tried.push_back("wayland " + socket.string());
                                          return kAnswers;
                                        },
                                        [&](const std::string&) {
                                          // Leaves out the name asked for; the list shows only
                                          // whether and when a lookup took place.
                                          tried.emplace_back("plugins");
                                          return c.plugins;
                                        }};
    EXPECT_EQ(DisplayReach::problem(environmentOf(c.variables), openers), c.problem);
    EXPECT_EQ(tried, c.tried);
  }
}

} // namespace
} // namespace torvik::display_reach_test
