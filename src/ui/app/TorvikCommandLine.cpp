#include "ui/app/TorvikCommandLine.h"

#include "model/DemoData.h"
#include "platform/CommandLineOptions.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace torvik::TorvikCommandLine {

namespace {

// The options every Qt application on Linux takes (QGuiApplication's and QApplication's, and the
// X11 ones), each also with two dashes: a desktop session restarts a program with "-session <id>",
// and a user may choose "-platform wayland". Qt reads them itself.
constexpr std::array<std::string_view, 12> kQtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
constexpr std::array<std::string_view, 2> kQtFlags = {"reverse", "widgetcount"};
constexpr std::array<std::string_view, 3> kQtJoined = {"qmljsdebugger=", "style=", "stylesheet="};

template <std::size_t N> bool holds(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// An option's name without its one or two dashes; empty for an argument that is no option.
std::string_view qtName(std::string_view argument) {
  if (argument.starts_with("--")) {
    return argument.substr(2);
  }
  return argument.starts_with("-") ? argument.substr(1) : std::string_view();
}

bool isQtFlag(std::string_view name) {
  return holds(kQtFlags, name) || std::any_of(kQtJoined.begin(), kQtJoined.end(),
                                              [name](std::string_view j) { return name.starts_with(j); });
}

// The help and the version answer wherever they stand among arguments that are all torvik's, so
// that a mistyped word beside them is refused rather than passed over.
constexpr CommandLineOptions::Option kOptions[] = {
    {"--help"}, {"-h"}, {"--version"}, {"--demo"}, {"--demo-widgets"},
};

} // namespace

Expected<Action, std::string> parse(const std::vector<std::string>& arguments, const TextMap& environment) {
  std::vector<std::string> own;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view name = qtName(arguments[i]);
    if (name.empty() || !(isQtFlag(name) || holds(kQtOptionsWithValue, name))) {
      own.push_back(arguments[i]);
    } else if (holds(kQtOptionsWithValue, name) && ++i == arguments.size()) {
      return Unexpected(arguments.back() + " needs a value");
    }
  }
  const auto given = CommandLineOptions::read(own, kOptions);
  if (!given) {
    return Unexpected(given.error());
  }
  bool demoWidgets = false;
  for (const auto& option : *given) {
    if (option.name == "--version") {
      return Action::version;
    }
    if (option.name == "--help" || option.name == "-h") {
      return Action::help;
    }
    demoWidgets = demoWidgets || option.name == "--demo-widgets";
  }
  if (demoWidgets && !DemoData::isActive(own, environment)) {
    return Unexpected(std::string("--demo-widgets belongs to --demo"));
  }
  return Action::run;
}

std::string usage() {
  return "usage: torvik [--demo [--demo-widgets]]\n"
         "       torvik --help | --version\n"
         "\n"
         "Watches the MCP servers of your AI coding agents from the tray.\n"
         "  --demo          run on made-up servers: no config is read or changed, no server started,\n"
         "                  no file written (also with TORVIK_DEMO=1 in the environment)\n"
         "  --demo-widgets  with --demo (or TORVIK_DEMO=1), write the demo's snapshot for\n"
         "                  torvik-widgets --demo\n"
         "  --version       print the version and exit\n"
         "  -h, --help      print this help and exit\n"
         "Qt's own options, such as -platform <name> or -session <id>, are passed to Qt.\n";
}

std::string versionLine(const std::string& version) {
  return CommandLineOptions::versionLine("torvik", version);
}

} // namespace torvik::TorvikCommandLine
