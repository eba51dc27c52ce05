/*
 * Builds the real set of operations, binding file reading, the process list and the helper lookup
 * to the running system.
 */
#include "engine/SwitchOperations.h"

#include "engine/RunningPrograms.h"
#include "platform/Paths.h"
#include "switches/ToolFilter.h"

#include <cstdlib>
#include <system_error>

namespace torvik {

SwitchOperations SwitchOperations::live() {
  SwitchOperations ops;
  ops.read = SwitchPlanner::readText;
  ops.runningPrograms = [] { return ProcRunningPrograms().executables(); };
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, helper stays an empty path.
  if (!error) {
    ops.helper = Paths::helperExecutable(self.parent_path());
  }
  // TMPDIR is read once, here; later changes to it have no effect.
  ops.helperIsUsable = [roots = ToolFilter::temporaryRoots(std::getenv("TMPDIR"))](const std::string& path) {
    return ToolFilter::isUsableHelper(path, roots);
  };
  return ops;
}

} // namespace torvik
