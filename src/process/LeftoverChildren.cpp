#include "process/LeftoverChildren.h"

#include "process/ProcessTree.h"

#include <unistd.h>

namespace torvik::LeftoverChildren {

std::vector<TreeMember> end(const ChildRecord& record, ProcessTable& table) {
  if ((record.children.empty() && record.adopted.empty()) ||
      table.isSame(TreeMember{record.parent.pid, record.parent.started})) {
    return {};
  }
  const pid_t self = ::getpid();
  std::vector<TreeMember> leftovers;
  for (const auto& child : record.children) {
    // Its group is its own only while it still lives: a group id outlives its leader and may
    // belong to a stranger's group once the pid is handed out again.
    if (child.pid != self && table.isSame(child)) {
      leftovers = ProcessTree::merged(leftovers, {child});
      leftovers = ProcessTree::merged(leftovers, ProcessTree::groupMembers(child.pid, child.started, table));
    }
  }
  // The orphans it had taken in from its servers' trees, also one that dropped its mark: each
  // still the process it was, with what it started.
  for (const auto& orphan : record.adopted) {
    if (orphan.pid != self && table.isSame(orphan)) {
      leftovers = ProcessTree::merged(leftovers, {orphan});
    }
  }
  std::vector<TreeMember> marked;
  for (const auto& entry : table.processTable()) {
    if (entry.pid == self) {
      continue;
    }
    const auto mark = table.variableOf(entry.pid, ChildMarker::kVariable);
    if (mark && ChildMarker::instanceOf(*mark) == record.parent) {
      marked.push_back(TreeMember{entry.pid, entry.started});
    }
  }
  leftovers = ProcessTree::merged(leftovers, marked);
  ProcessTree::killTrees(leftovers, table);
  return leftovers;
}

} // namespace torvik::LeftoverChildren
