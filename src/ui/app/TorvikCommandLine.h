#pragma once

#include "platform/Expected.h"
#include "platform/TextMap.h"

#include <string>
#include <vector>

namespace torvik::TorvikCommandLine {

// torvik's command line, read before Qt or the engine starts, so that asking for the help or the
// version, or mistyping an option, never starts the application.

enum class Action {
  run,     ///< start the application (in demo mode with --demo, which TorvikApp reads)
  help,    ///< print `usage()` to standard output and exit
  version, ///< print `versionLine()` to standard output and exit
};

/// Reads the arguments after the program's name: torvik's own options, and Qt's, which the
/// application takes out of the arguments itself. The environment tells whether TORVIK_DEMO=1
/// asks for the demo, which "--demo-widgets" needs. The error is one line for standard error.
Expected<Action, std::string> parse(const std::vector<std::string>& arguments,
                                    const TextMap& environment = {});

/// The help text.
std::string usage();

/// "torvik <version>" and a line feed.
std::string versionLine(const std::string& version);

} // namespace torvik::TorvikCommandLine
