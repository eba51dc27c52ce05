/*
 * Finds the orphans that became children of this process by reading the kernel's child list of
 * each thread and leaving out the spawn thread's. collect() builds the list afresh on each call
 * and hands every pid in it to LateReaper. marked() and fromServers() both start from collect()
 * and narrow its result, one by the marker in the environment, the other by what OwnLaunches
 * claims. Until the process is a subreaper, all three return an empty list.
 */
#include "process/AdoptedChildren.h"

#include "platform/Numbers.h"
#include "process/ChildMarker.h"
#include "process/LateReaper.h"
#include "process/OwnLaunches.h"
#include "process/ProcFile.h"
#include "process/SpawnThread.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/prctl.h>

namespace torvik::AdoptedChildren {

namespace {

// The threads of this process, by their ids.
std::vector<pid_t> threadIds() {
  std::vector<pid_t> ids;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("/proc/self/task"), ::closedir);
  if (!folder) {
    return ids;
  }
  while (const dirent* entry = ::readdir(folder.get())) {
    // The entries "." and ".." are no numbers, so they drop out here.
    if (const auto id = Numbers::parseInt(entry->d_name); id && *id > 0) {
      ids.push_back(static_cast<pid_t>(*id));
    }
  }
  return ids;
}

} // namespace

bool takeInOrphans() {
  return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

bool takesInOrphans() {
  int taken = 0;
  return ::prctl(PR_GET_CHILD_SUBREAPER, &taken, 0, 0, 0) == 0 && taken != 0;
}

std::vector<pid_t> collect() {
  std::vector<pid_t> orphans;
  if (!takesInOrphans()) {
    return orphans;
  }
  // The kernel hands an orphan to a thread that is not ending, the main thread first; the
  // children of the spawn thread are the ones this process started.
  const pid_t spawner = SpawnThread::id();
  for (const pid_t thread : threadIds()) {
    if (thread == spawner) {
      continue;
    }
    const std::string path = "/proc/self/task/" + Numbers::text(thread) + "/children";
    const auto listed = readProcFile(AT_FDCWD, path.c_str());
    // A thread can end after the folder was listed; its list is skipped and the others still
    // count.
    if (!listed) {
      continue;
    }
    std::string_view rest(*listed);
    while (!rest.empty()) {
      const auto end = rest.find(' ');
      if (const auto pid = Numbers::parseInt(rest.substr(0, end)); pid && *pid > 0) {
        orphans.push_back(static_cast<pid_t>(*pid));
      }
      // With "12 34 " the first pass takes 12 and drops three characters, leaving "34 "; a last
      // number without a space after it empties the rest.
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
  }
  // This happens before the callers filter, so an orphan they leave out is handed over too.
  for (const pid_t orphan : orphans) {
    LateReaper::adopt(orphan);
  }
  return orphans;
}

std::vector<TreeMember> marked(const ProcessTable& table,
                               const std::function<bool(std::string_view)>& accepts) {
  std::vector<TreeMember> found;
  for (const pid_t orphan : collect()) {
    const auto started = table.startTime(orphan);
    const auto mark = started ? table.variableOf(orphan, ChildMarker::kVariable) : std::nullopt;
    if (mark && accepts(*mark)) {
      found.push_back(TreeMember{orphan, *started});
    }
  }
  return found;
}

std::vector<TreeMember> fromServers(const ProcessTable& table) {
  std::vector<TreeMember> found;
  for (const pid_t orphan : collect()) {
    const auto started = table.startTime(orphan);
    // isSame comes last, so pid and start time are checked once more after the ownership question.
    if (started && !OwnLaunches::isOwn(orphan, table) && table.isSame(TreeMember{orphan, *started})) {
      found.push_back(TreeMember{orphan, *started});
    }
  }
  return found;
}

} // namespace torvik::AdoptedChildren
