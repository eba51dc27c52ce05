#pragma once

#include "platform/Expected.h"
#include "widgets/core/TorvikWidgetsBundle.h"

#include <filesystem>
#include <string>
#include <vector>

namespace torvik {

/// What torvik-widgets was started to do.
struct WidgetsCommand {
  enum class Action {
    show,    ///< the placed widgets, or the gallery when none is placed
    gallery, ///< the placed widgets and the gallery (the launcher's entry)
    add,     ///< place one widget, then show them all
    render,  ///< draw every widget into PNG files and exit
    help,    ///< print `usage()` to standard output and exit
    version, ///< print the version line to standard output and exit
  };
  Action action = Action::show;
  bool demo = false; ///< read the demo's snapshot and keep placements in memory
  WidgetKind kind = WidgetKind::status;
  WidgetFamily family = WidgetFamily::systemSmall;
  std::filesystem::path renderFolder;
};

namespace WidgetsCommandLine {

/// Reads the arguments after the program's name. The error is one line for standard error.
Expected<WidgetsCommand, std::string> parse(const std::vector<std::string>& arguments);

/// The help text.
std::string usage();

} // namespace WidgetsCommandLine
} // namespace torvik
