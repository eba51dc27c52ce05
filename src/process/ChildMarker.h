#pragma once

#include "process/ProcessTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

/// The mark every child a runner starts carries in its environment, and every process of its
/// tree inherits however it is re-parented or regrouped: which process started it (pid and start
/// time, which name one process since boot), and which runner. It tells an orphan that a server
/// left (a daemon in a session of its own) from a program started for the user, and after a
/// crash it tells the next start what the crashed process left behind.
namespace torvik::ChildMarker {

/// The variable that carries the mark.
inline constexpr const char* kVariable = "TORVIK_CHILD_OF";

/// One process, named so that a recycled pid is never taken for it.
struct Instance {
  pid_t pid = 0;
  StartTime started;
  bool operator==(const Instance&) const = default;
};

/// This process. Nothing when its start time cannot be read.
std::optional<Instance> self();
/// A new mark for a child of this process, different from every other mark it gave.
std::string next();
/// The process that gave the mark; nothing for a text that is not a mark.
std::optional<Instance> instanceOf(std::string_view mark);

} // namespace torvik::ChildMarker
