#pragma once

#include "process/ChildRecord.h"
#include "process/ProcessTable.h"

#include <vector>

/// What a process that is gone left running: its children's trees, once the kernel ended the
/// children themselves (their parent-death signal), and the daemons they started.
namespace torvik::LeftoverChildren {

/// Ends what the process of the record left running, once that process is gone: every recorded
/// child that is still the process it was, with its tree and group, every recorded orphan it had
/// taken in that still is, with its tree, and every process whose
/// environment carries a mark that process gave (`ChildMarker`), with its tree. Nothing while
/// that process runs, and nothing for a record without children or orphans (a clean quit). A process that
/// merely has a recorded pid is never signalled: start times are compared, and signals go through
/// pidfds. Freezes, then kills, and waits a moment for them to go. Returns the processes it
/// killed.
std::vector<TreeMember> end(const ChildRecord& record, ProcessTable& table);

} // namespace torvik::LeftoverChildren
