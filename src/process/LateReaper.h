#pragma once

#include <cstddef>
#include <sys/types.h>

/// Reaps the children of this process that their owner let go of before they ended: a server that
/// SIGKILL had not finished yet when its runner was done with it, on a machine too busy to let it
/// die at once, and the orphans this process takes in (`AdoptedChildren`), which nobody owns.
/// Without it such a child would stay a zombie for as long as the application runs.
/// The kernel keeps one list of children per process, so this is one per process too: a thread
/// that runs only while some child is left to wait for, and wakes on the child's own exit.
namespace torvik::LateReaper {

/// Reaps `pid`, an unreaped child of this process, as soon as it has ended. Nothing else may
/// signal or reap it afterwards: once it is reaped, its pid may belong to a stranger. A child
/// handed over twice is reaped once.
void adopt(pid_t pid);
/// Children handed over that have not been reaped yet.
std::size_t waiting();

} // namespace torvik::LateReaper
