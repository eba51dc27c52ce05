#pragma once

#include "platform/UniqueFd.h"
#include "process/ChildProcess.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

/// The keeper of the filter's server: a process of the filter's own, forked before the filter
/// starts any thread, that starts the real server and stands between the two. It takes in every
/// orphan of the server's tree (PR_SET_CHILD_SUBREAPER), so a grandchild, a daemon in a session
/// of its own and one that cleared its environment all stay its descendants, and it ends them
/// all whichever way the filter ends: when the server exits, when the filter asks, when it gets
/// SIGTERM, SIGINT or SIGHUP itself, and when the filter is gone, killed outright included (its
/// end of the control pipe closes). Where the process table cannot be read it ends the server's
/// process group. It writes nothing: standard input and output are /dev/null, and its copy of
/// standard error is closed once the server has it, so an agent reading that pipe sees its end
/// as soon as the server's tree is gone.
namespace torvik::FilterKeeper {

/// How long the server's tree has after SIGTERM before SIGKILL.
inline constexpr std::chrono::milliseconds kGrace{1500};

/// The keeper as the filter sees it.
struct Keeper {
  pid_t pid = -1;    ///< the keeper: the filter's only child; it exits with the server's status
  pid_t server = -1; ///< the server, the keeper's child
  int error = 0;     ///< why the keeper or the server could not be started (an errno), else 0
  UniqueFd control;  ///< the filter's end: closing it asks the keeper to end the tree
};

/// Forks the keeper, which starts `executable` with argv[0] = executable and `arguments` after
/// it, standard input and output on the given descriptors (above 2), standard error and the
/// environment shared with the filter, in a process group of its own with its parent-death
/// signal tied to the keeper. Returns once the server is started or could not be. The keeper
/// exits with the server's exit status, 1 when a signal ended it, 127 when it could not start.
/// Only for a process that has started no thread yet: the keeper is a copy of it without an exec.
Keeper
start(const std::string& executable, const std::vector<std::string>& arguments, int stdinFd, int stdoutFd);

/// Asks the keeper to end the server's tree, and waits for the keeper's end (`watched` observes
/// the keeper): SIGTERM, up to kGrace, then SIGKILL. A keeper that does not end in time is
/// killed, and its server with it by its parent-death signal.
void stop(Keeper& keeper, ChildProcess& watched);

/// The exit status the keeper ends with for a wait status of its server: its own exit status,
/// else 1 (ended by a signal).
int exitStatusFor(int waitStatus);

} // namespace torvik::FilterKeeper
