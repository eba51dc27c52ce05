#pragma once

#include "process/ProcProcessTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace torvik::test {

/// The processes a test server wrote into a file, one pid a line, as they run now: a pid that is
/// already gone is left out, and each is known by its start too, so a pid used again is not taken
/// for it later.
inline std::vector<TreeMember> reportedTree(const std::filesystem::path& file) {
  std::vector<TreeMember> members;
  std::ifstream lines(file);
  const ProcProcessTable table;
  pid_t pid = 0;
  while (lines >> pid) {
    if (const auto started = table.startTime(pid)) {
      members.push_back(TreeMember{pid, *started});
    }
  }
  return members;
}

/// True when none of them runs any more as the process it was.
inline bool allGone(const std::vector<TreeMember>& members) {
  const ProcProcessTable table;
  return std::none_of(members.begin(), members.end(), [&](const TreeMember& m) { return table.isSame(m); });
}

} // namespace torvik::test
