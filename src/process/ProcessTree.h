#pragma once

#include "process/ProcessTable.h"

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <vector>

/// Process-tree functions over a process table: who descends from whom, who is in a group, and
/// the freezing teardown of a tree that no runner owns.
namespace torvik::ProcessTree {

/// The descendants of `root` in the table, every process after its own descendants (leaves first).
std::vector<TreeMember> descendants(pid_t root, const std::vector<ProcessEntry>& table);
/// The descendants of every root in the table, each after its own descendants; the roots
/// themselves are not in the list.
std::vector<TreeMember> descendantsOfAll(const std::vector<pid_t>& roots,
                                         const std::vector<ProcessEntry>& table);
/// The descendants of `root` now; the root itself is not in the list. `since` is a mark taken
/// before the root was launched (only younger processes are read), or unknown.
std::vector<TreeMember> treeSnapshot(pid_t root, const ProcessTable& table, const LaunchMark& since = {});
/// Live members of process group `group` that started no earlier than `notBefore`, without this
/// process itself: the child's own group, not an older group that reuses the id.
std::vector<TreeMember>
groupMembers(pid_t group, StartTime notBefore, const ProcessTable& table, const LaunchMark& since = {});
/// The first list followed by the members of the second whose pid is not in the first.
std::vector<TreeMember> merged(const std::vector<TreeMember>& first, const std::vector<TreeMember>& second);

/// Freezes (SIGSTOP) the root (none when it is 0), its descendants, the given seeds and their
/// descendants, and the root's group members that started no earlier than `groupNotBefore`, in passes that
/// also catch children forked meanwhile, until a pass finds nobody new and every frozen process has stopped
/// (at most five passes that freeze someone, and at most a second of waiting for the stops). A
/// frozen process can fork no more, so killing what this returns leaves no orphan behind. The
/// list is in the order to signal it: the root last.
std::vector<TreeMember> freezeTree(pid_t root,
                                   std::optional<StartTime> groupNotBefore,
                                   const std::vector<TreeMember>& seeds,
                                   ProcessTable& table,
                                   const LaunchMark& since = {});

/// Stops a process tree that was started without a runner: freezes the root, its descendants
/// and its group, and the seeds with theirs, sends SIGTERM and SIGCONT, waits up to `grace`, then
/// freezes the tree again (with whatever it forked meanwhile) and SIGKILLs it. Blocks.
void stopTree(pid_t root,
              StartTime started,
              std::chrono::nanoseconds grace,
              ProcessTable& table,
              const LaunchMark& since = {},
              const std::vector<TreeMember>& seeds = {});

/// Freezes the given processes (each only while it is still who it was) with everything they
/// started, and kills them all at once, as a quit kills a runner's tree: how what no runner owns
/// any more ends. Blocks until they are gone, or a moment after the kill. Returns the processes it
/// killed.
std::vector<TreeMember>
killTrees(const std::vector<TreeMember>& seeds, ProcessTable& table, const LaunchMark& since = {});

} // namespace torvik::ProcessTree
