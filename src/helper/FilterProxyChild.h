#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace torvik::FilterProxy {

// The real server as the proxy's child: how it is started and watched. The proxy never reaps the
// child: it observes the exit with WNOWAIT, so the child's id, which is also its process group's
// id, cannot be given to another process while the proxy may still signal it.

/// Starts `executable` with argv[0] = executable and `arguments` after it, standard input and
/// output on the given descriptors, standard error shared, in a process group of its own, with
/// every signal at its default action and none blocked. The error number on failure.
struct Spawned {
  pid_t pid = -1;
  int error = 0;
};
Spawned spawnChild(const std::string& executable,
                   const std::vector<std::string>& arguments,
                   int stdinFd,
                   int stdoutFd);

/// Blocks until the child has ended, without reaping it; nothing when it cannot be waited for.
std::optional<siginfo_t> waitForExit(pid_t pid);

/// The child's end when it has ended already, without reaping it; nothing while it runs.
std::optional<siginfo_t> exitedChild(pid_t pid);

/// The exit status the proxy takes over from its child: the child's own when it exited, else 1.
int statusOf(const siginfo_t& info);

/// True while a process that is not a zombie has this id.
bool processAlive(pid_t pid);

/// True while the process group has a member that is not a zombie (an unreaped zombie still
/// keeps a group's id, but it cannot be stopped any more).
bool processGroupAlive(pid_t group);

} // namespace torvik::FilterProxy
