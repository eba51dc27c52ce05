#pragma once

#include "switches/FilterPlanner.h"
#include "switches/SwitchPlanner.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace torvik {

/// What the engine's switch entry points take from their surroundings. The app shell fills them in
/// at start-up (`live()` gives the real ones); tests replace them. Every member may be left empty:
/// then no file is read (plans name every file as one that cannot be changed, and no hidden tools
/// are read), no agent's app counts as running, and no helper counts as usable.
struct SwitchOperations {
  /// A file's whole text as UTF-8; nothing when it cannot be read. Also called off the main
  /// thread by the background read of hidden tools, so it must be safe there.
  SwitchPlanner::FileReader read;
  /// The executables of the running processes, from which a plan tells whether an agent's
  /// desktop app runs (it only changes the wording). It reads the process table, so the engine
  /// calls it only off the main thread, and plans use the latest answer.
  std::function<std::vector<std::string>()> runningPrograms;
  /// The torvik-mcp that a filtered entry starts: the one beside the running torvik executable.
  std::filesystem::path helper;
  /// Whether agents can start the helper from its path.
  FilterPlanner::HelperCheck helperIsUsable;

  /// The plain file reader, the running programs read from /proc, the helper beside the
  /// running executable (/proc/self/exe) and the helper check of the tool filter.
  static SwitchOperations live();
};

} // namespace torvik
