#pragma once

#include <functional>
#include <sys/types.h>

/// The one thread of this process that starts its children. The kernel ties a child's
/// parent-death signal to the thread that started it, not to the process: a child started on a
/// worker thread would be killed when that worker ends. This thread ends only with the process, so
/// the signal comes exactly when the process is gone. It runs with every signal blocked, so no
/// handler of the process runs in a child between its start and its exec. Like the late reaper it
/// is one per process, never destroyed.
namespace torvik::SpawnThread {

/// Runs `work` on the spawn thread and returns once it has run; false when the thread could not
/// be started (then `work` did not run). Calls from the spawn thread itself run at once.
bool run(const std::function<void()>& work);
/// The spawn thread's thread id; 0 before anything was started on it.
pid_t id();

} // namespace torvik::SpawnThread
