#pragma once

#include "process/ProcessLauncher.h"
#include "process/ProcessTable.h"

#include <sys/types.h>

/// What this process starts outside its runners, and all that descends from it: the programs it
/// opens for the user (a browser, a file manager, an editor), and what the libraries it loads
/// start on their own (a session bus they launch). None of it is a server's, so none of it is
/// ended when it comes back to this process as an orphan. Two signs tell it, either enough:
/// - a variable in its environment, inherited from this process's own, which runners take out of
///   their children's environment (`ProcessRunner`);
/// - for what is opened for the user, a session of its own, which this process remembers: the
///   kernel keeps a session's id for as long as a member lives, and no process joins another's
///   session, so a program there that cleared its environment, or whose environment cannot be
///   read (one that made itself undumpable), still counts.
/// Like the late reaper, the memory of sessions is one per process.
namespace torvik::OwnLaunches {

/// The variable that every process this one starts outside its runners carries.
inline constexpr const char* kVariable = "TORVIK_OPENED_BY";

/// Puts the variable into this process's own environment, naming this process. Call it before any
/// other thread runs: the environment is not safe to change while another thread reads it.
void markOwnEnvironment();

/// Starts a program for the user: in a session of its own, which is remembered, outliving this
/// process, with this process's environment and the variable in it.
LaunchResult launchForUser(SpawnRequest request, ProcessLauncher& launcher);

/// Whether a live process is one of those or descends from one: it carries the variable, or is in
/// a session that launchForUser started.
bool isOwn(pid_t pid, const ProcessTable& table);

} // namespace torvik::OwnLaunches
