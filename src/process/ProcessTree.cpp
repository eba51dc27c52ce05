#include "process/ProcessTree.h"

#include <algorithm>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace torvik::ProcessTree {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFreezePasses = 5;
constexpr auto kFreezePause = std::chrono::milliseconds(2);
// How long a freeze waits for SIGSTOP to take effect. Only a process that has not run since the
// signal keeps it waiting: on a busy machine that can be tens of milliseconds; one held in the
// kernel (a vfork parent whose child is frozen too) holds it to the end.
constexpr auto kStopWait = std::chrono::seconds(1);
constexpr auto kWaitStep = std::chrono::milliseconds(5);
constexpr auto kAfterKill = std::chrono::milliseconds(200);

// Waits until none of the processes passes the identity rule, or the time is up.
void awaitGone(const std::vector<TreeMember>& processes,
               std::chrono::nanoseconds limit,
               const ProcessTable& table) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const bool anyLeft =
        std::any_of(processes.begin(), processes.end(), [&](const TreeMember& m) { return table.isSame(m); });
    if (!anyLeft || Clock::now() >= deadline) {
      return;
    }
    std::this_thread::sleep_for(kWaitStep);
  }
}

bool allStopped(const std::vector<TreeMember>& processes, const ProcessTable& table) {
  return std::all_of(processes.begin(), processes.end(),
                     [&](const TreeMember& m) { return table.hasStopped(m); });
}

} // namespace

std::vector<TreeMember> descendantsOfAll(const std::vector<pid_t>& roots,
                                         const std::vector<ProcessEntry>& table) {
  std::unordered_map<pid_t, std::vector<const ProcessEntry*>> children;
  for (const auto& entry : table) {
    if (entry.parent != entry.pid) {
      children[entry.parent].push_back(&entry);
    }
  }
  // Iterative post-order walk: a long chain of processes cannot exhaust the stack.
  struct Frame {
    pid_t pid;
    const ProcessEntry* entry; // null for a root
    std::size_t next;
  };
  std::vector<TreeMember> result;
  std::unordered_set<pid_t> visited(roots.begin(), roots.end());
  for (const pid_t root : roots) {
    std::vector<Frame> stack{{root, nullptr, 0}};
    while (!stack.empty()) {
      Frame& top = stack.back();
      const auto found = children.find(top.pid);
      if (found != children.end() && top.next < found->second.size()) {
        const ProcessEntry* child = found->second[top.next++];
        if (visited.insert(child->pid).second) {
          stack.push_back(Frame{child->pid, child, 0});
        }
        continue;
      }
      if (top.entry != nullptr) {
        result.push_back(TreeMember{top.entry->pid, top.entry->started});
      }
      stack.pop_back();
    }
  }
  return result;
}

std::vector<TreeMember> descendants(pid_t root, const std::vector<ProcessEntry>& table) {
  return descendantsOfAll({root}, table);
}

std::vector<TreeMember> treeSnapshot(pid_t root, const ProcessTable& table, const LaunchMark& since) {
  return descendants(root, table.processesSince(since));
}

std::vector<TreeMember>
groupMembers(pid_t group, StartTime notBefore, const ProcessTable& table, const LaunchMark& since) {
  std::vector<TreeMember> members;
  // An empty group is the common case after a clean exit; the kernel says so without a scan.
  if (group <= 0 || table.groupIsEmpty(group)) {
    return members;
  }
  const pid_t self = ::getpid();
  for (const auto& entry : table.processesSince(since)) {
    if (entry.group == group && entry.pid > 0 && entry.pid != self && entry.started >= notBefore) {
      members.push_back(TreeMember{entry.pid, entry.started});
    }
  }
  return members;
}

std::vector<TreeMember> merged(const std::vector<TreeMember>& first, const std::vector<TreeMember>& second) {
  std::vector<TreeMember> result = first;
  std::unordered_set<pid_t> seen;
  for (const auto& member : first) {
    seen.insert(member.pid);
  }
  for (const auto& member : second) {
    if (seen.insert(member.pid).second) {
      result.push_back(member);
    }
  }
  return result;
}

std::vector<TreeMember> freezeTree(pid_t root,
                                   std::optional<StartTime> groupNotBefore,
                                   const std::vector<TreeMember>& seeds,
                                   ProcessTable& table,
                                   const LaunchMark& since) {
  std::vector<TreeMember> frozen;
  if (root <= 0 && seeds.empty()) {
    return frozen;
  }
  const pid_t self = ::getpid();
  std::unordered_set<pid_t> frozenPids;
  const auto stopDeadline = Clock::now() + kStopWait;
  int freezingPasses = 0;
  while (freezingPasses < kFreezePasses) {
    const auto entries = table.processesSince(since);
    std::unordered_map<pid_t, StartTime> alive;
    for (const auto& entry : entries) {
      alive.emplace(entry.pid, entry.started);
    }
    const auto isAlive = [&alive](const TreeMember& m) {
      const auto found = alive.find(m.pid);
      return found != alive.end() && found->second == m.started;
    };
    std::vector<TreeMember> candidates;
    std::vector<pid_t> roots;
    if (root > 0) {
      roots.push_back(root);
      if (const auto found = alive.find(root); found != alive.end()) {
        candidates.push_back(TreeMember{root, found->second});
      }
    }
    // Only processes that are still who they were lead the walk: a pid left behind by a process
    // that died meanwhile may belong to a stranger now.
    const std::vector<TreeMember>* lists[] = {&seeds, &frozen};
    for (const std::vector<TreeMember>* list : lists) {
      for (const auto& member : *list) {
        if (isAlive(member)) {
          candidates.push_back(member);
          roots.push_back(member.pid);
        }
      }
    }
    candidates = merged(candidates, descendantsOfAll(roots, entries));
    if (groupNotBefore && root > 0) {
      for (const auto& entry : entries) {
        if (entry.group == root && entry.pid != self && entry.started >= *groupNotBefore) {
          candidates.push_back(TreeMember{entry.pid, entry.started});
        }
      }
    }
    std::vector<TreeMember> fresh;
    for (const auto& candidate : candidates) {
      if (frozenPids.insert(candidate.pid).second) {
        fresh.push_back(candidate);
      }
    }
    if (fresh.empty()) {
      // Nobody new, but a process that was signalled while inside fork() finishes the call
      // before it stops, and its child shows up only then: read the table again until every
      // frozen process has really stopped.
      if (allStopped(frozen, table) || Clock::now() >= stopDeadline) {
        break;
      }
      std::this_thread::sleep_for(kFreezePause);
      continue;
    }
    ++freezingPasses;
    for (const auto& member : fresh) {
      table.signal(member, SIGSTOP);
    }
    frozen.insert(frozen.end(), fresh.begin(), fresh.end());
    std::this_thread::sleep_for(kFreezePause);
  }
  // The root goes last: killed first, it would leave its group orphaned with stopped members, and
  // the kernel then wakes them all (SIGHUP and SIGCONT) before they are killed.
  const auto rootAt =
      std::find_if(frozen.begin(), frozen.end(), [root](const TreeMember& m) { return m.pid == root; });
  if (rootAt != frozen.end()) {
    std::rotate(rootAt, rootAt + 1, frozen.end());
  }
  return frozen;
}

void stopTree(pid_t root,
              StartTime started,
              std::chrono::nanoseconds grace,
              ProcessTable& table,
              const LaunchMark& since,
              const std::vector<TreeMember>& seeds) {
  if (root <= 0) {
    return;
  }
  // Freeze first, so that the whole tree gets SIGTERM at the same moment.
  const std::vector<TreeMember> frozen = freezeTree(root, started, seeds, table, since);
  for (const auto& member : frozen) {
    if (table.signal(member, SIGTERM)) {
      table.signal(member, SIGCONT);
    }
  }
  awaitGone(frozen, grace, table);
  // The tree ran again during the grace period and may have forked: freeze all of it once more,
  // old members included, and kill only what is frozen, the root last. (Every earlier member that
  // still lives is frozen again, so what the second list lacks is gone.)
  const std::vector<TreeMember> doomed = merged(freezeTree(root, started, frozen, table, since), frozen);
  for (const auto& member : doomed) {
    table.signal(member, SIGKILL);
  }
  awaitGone(doomed, kAfterKill, table);
}

std::vector<TreeMember>
killTrees(const std::vector<TreeMember>& seeds, ProcessTable& table, const LaunchMark& since) {
  if (seeds.empty()) {
    return {};
  }
  const std::vector<TreeMember> frozen = freezeTree(0, std::nullopt, seeds, table, since);
  for (const auto& member : frozen) {
    table.signal(member, SIGKILL);
  }
  awaitGone(frozen, kAfterKill, table);
  return frozen;
}

} // namespace torvik::ProcessTree
