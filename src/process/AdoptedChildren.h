#pragma once

#include "process/ProcessTable.h"

#include <functional>
#include <string_view>
#include <sys/types.h>
#include <vector>

/// The orphans of this process's descendants, where it takes them in (PR_SET_CHILD_SUBREAPER): a
/// daemon that a server double-forked into a session of its own comes back to this process
/// instead of going to init, so it can be ended with its server, or, where it dropped its
/// server's mark, once no server runs. An orphan taken in is a child of
/// this process that it did not start itself (it starts every child on its spawn thread), so its
/// own children's exit status, which their runners wait for, is never taken from them.
namespace torvik::AdoptedChildren {

/// Makes this process take in the orphans of its descendants; true when the kernel agreed.
bool takeInOrphans();
/// True when this process takes in the orphans of its descendants.
bool takesInOrphans();
/// The orphans taken in that have not been reaped. Each is handed to the late reaper, which reaps
/// it as soon as it ends.
std::vector<pid_t> collect();
/// The live orphans taken in whose environment carries a mark (`ChildMarker`) that `accepts`
/// takes, as they are now; none where this process takes no orphans in.
std::vector<TreeMember> marked(const ProcessTable& table,
                               const std::function<bool(std::string_view)>& accepts);
/// The live orphans taken in that came from a server's tree, as they are now: every one but what
/// this process started outside its runners (`OwnLaunches`), whether it carries a mark of this
/// process or dropped it (a daemon that started with a clean environment). None where this
/// process takes no orphans in.
std::vector<TreeMember> fromServers(const ProcessTable& table);

} // namespace torvik::AdoptedChildren
