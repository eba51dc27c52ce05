#pragma once

#include "process/ChildProcess.h"
#include "process/ProcessLauncher.h"

#include <optional>
#include <string>
#include <vector>

namespace torvik::FilterProxy {

// The real server as the proxy's child: how it is started and how its end is read. The proxy
// never reaps the child (ChildProcess observes the exit without reaping), so the child's id,
// which is also its process group's id, cannot be given to another process while the proxy may
// still signal it.

/// Starts `executable` with argv[0] = executable and `arguments` after it, standard input and
/// output on the given descriptors (above 2, or 0 and 1 to share the proxy's), standard error and
/// the environment shared with the proxy, in a process group of its own, with every signal at
/// its default action and none blocked. The pid, or the error number on failure.
LaunchResult spawnChild(const std::string& executable,
                        const std::vector<std::string>& arguments,
                        int stdinFd,
                        int stdoutFd);

/// The exit status the proxy takes over from its child: the child's own when it exited, else 1
/// (ended by a signal, or its end could not be read).
int statusOf(const std::optional<Termination>& end);

} // namespace torvik::FilterProxy
