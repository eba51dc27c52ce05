#pragma once

#include "probe/ProcessTable.h"

#include <optional>
#include <string_view>

namespace torvik {

/// The fields of /proc/<pid>/stat that the teardown reads.
struct ProcStat {
  pid_t pid = 0;
  char state = '?';
  pid_t parent = 0;
  pid_t group = 0;
  StartTime started;
};

/// The process table read from /proc; signals go through a pidfd, so a pid that is recycled
/// between the identity check and the signal is never hit.
class ProcProcessTable final : public ProcessTable {
public:
  std::optional<StartTime> startTime(pid_t pid) const override;
  std::vector<ProcessEntry> processTable() const override;
  std::vector<ProcessEntry> groupTable(pid_t group) const override;
  bool signal(const TreeMember& member, int signalNumber) override;

  /// Parses one /proc/<pid>/stat line; the command name in parentheses may hold anything, so
  /// the fields are read after its last ')'.
  static std::optional<ProcStat> parseStat(std::string_view line);
  /// The stat record of one process, zombies included.
  static std::optional<ProcStat> readStat(pid_t pid);
};

} // namespace torvik
