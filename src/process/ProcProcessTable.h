#pragma once

#include "process/ProcessTable.h"

#include <optional>
#include <string_view>

namespace torvik {

/// The fields of /proc/<pid>/stat that the teardown reads.
struct ProcStat {
  pid_t pid = 0;
  char state = '?';
  pid_t parent = 0;
  pid_t group = 0;
  pid_t session = 0;
  StartTime started;
};

/// The process table read from /proc; signals go through a pidfd, so a pid that is recycled
/// between the identity check and the signal is never hit.
class ProcProcessTable final : public ProcessTable {
public:
  std::optional<StartTime> startTime(pid_t pid) const override;
  std::vector<ProcessEntry> processTable() const override;
  LaunchMark launchMark() const override;
  std::vector<ProcessEntry> processesSince(const LaunchMark& mark) const override;
  bool groupIsEmpty(pid_t group) const override;
  bool signal(const TreeMember& member, int signalNumber) override;
  bool hasStopped(const TreeMember& member) const override;
  std::optional<std::string> variableOf(pid_t pid, std::string_view name) const override;
  bool environmentHidden(pid_t pid) const override;
  bool runsAsThisUser(pid_t pid) const override;
  std::optional<pid_t> sessionOf(pid_t pid) const override;

  /// Parses one /proc/<pid>/stat line; the command name in parentheses may hold anything, so
  /// the fields are read after its last ')'.
  static std::optional<ProcStat> parseStat(std::string_view line);
  /// The stat record of one process, zombies included. `procFd` is an open /proc, or -1.
  static std::optional<ProcStat> readStat(pid_t pid, int procFd = -1);
  /// True when no pid handed out after the mark can be at or below the mark's last pid: the
  /// pid counter has not come round since. Counts from the kernel: forks since the mark, the
  /// last pid now, the pid limit.
  static bool pidsOnlyGrewSince(const LaunchMark& mark, uint64_t forksNow, pid_t lastPidNow, pid_t pidMax);

private:
  std::vector<ProcessEntry> scan(pid_t above) const;
};

} // namespace torvik
