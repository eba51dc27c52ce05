#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace torvik {

/// A process's start time as the kernel records it: clock ticks since boot. Compared tick to
/// tick, never converted to wall-clock time.
struct StartTime {
  uint64_t ticks = 0;
  auto operator<=>(const StartTime&) const = default;
};

/// A process remembered for teardown. The pid alone is not enough: it may be recycled.
struct TreeMember {
  pid_t pid = 0;
  StartTime started;
  bool operator==(const TreeMember&) const = default;
};

/// One row of the process table.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t group = 0;
  StartTime started;
  bool operator==(const ProcessEntry&) const = default;
};

/// Taken just before a launch, so that later the table can list only the processes created after it
/// (a teardown looks for nothing older than the child it started).
struct LaunchMark {
  uint64_t forks = 0; ///< processes and threads created since boot
  pid_t lastPid = 0;  ///< the pid handed out last
  uint64_t tasks = 0; ///< processes and threads alive
  bool known = false;
};

/// The kernel's process table and signals, as the teardown code sees them.
///
/// Identity rule: a remembered process is still the same process when its pid exists, is not a
/// zombie, and has the remembered start time. Signals go only to processes that pass it.
class ProcessTable {
public:
  virtual ~ProcessTable() = default;

  /// The start time of a live process; nothing when it does not exist or is a zombie.
  virtual std::optional<StartTime> startTime(pid_t pid) const = 0;
  /// Every live (non-zombie) process with pid > 0, in the kernel's order.
  virtual std::vector<ProcessEntry> processTable() const = 0;
  /// A mark of the present moment; an unknown mark makes processesSince read the whole table.
  virtual LaunchMark launchMark() const { return {}; }
  /// The live processes created after the mark, and possibly some older ones.
  virtual std::vector<ProcessEntry> processesSince(const LaunchMark& mark) const {
    static_cast<void>(mark);
    return processTable();
  }
  /// True when the kernel says that no process (not even a zombie) is in the group.
  virtual bool groupIsEmpty(pid_t group) const {
    static_cast<void>(group);
    return false;
  }
  /// Sends the signal when the process still passes the identity rule; true when it was sent.
  virtual bool signal(const TreeMember& member, int signalNumber) = 0;
  /// One variable of the environment the process was started with; nothing when it has none or
  /// its environment cannot be read (another user's process, one gone meanwhile).
  virtual std::optional<std::string> variableOf(pid_t pid, std::string_view name) const {
    static_cast<void>(pid);
    static_cast<void>(name);
    return std::nullopt;
  }
  /// True when the environment of a live process cannot be read: a program that made itself
  /// undumpable (ssh-agent does) hides it from other processes of its user.
  virtual bool environmentHidden(pid_t pid) const {
    static_cast<void>(pid);
    return false;
  }
  /// True when the process runs as this process's user (its real user id): only such a process is
  /// ever taken for one of ours.
  virtual bool runsAsThisUser(pid_t pid) const {
    static_cast<void>(pid);
    return true;
  }
  /// The session a live process is in; nothing when it is gone or a zombie, or the table cannot
  /// tell.
  virtual std::optional<pid_t> sessionOf(pid_t pid) const {
    static_cast<void>(pid);
    return std::nullopt;
  }
  /// True when the process has come to a stop (SIGSTOP took effect) or is no longer the remembered
  /// process: either way it can create no more children. A table that cannot tell says true.
  virtual bool hasStopped(const TreeMember& member) const {
    static_cast<void>(member);
    return true;
  }

  /// The identity rule.
  bool isSame(const TreeMember& member) const {
    const auto started = startTime(member.pid);
    return started && *started == member.started;
  }
  /// True while a process with this pid lives (a zombie does not count).
  bool isAlive(pid_t pid) const { return pid > 0 && startTime(pid).has_value(); }
  /// True while the group has a member that is not a zombie: an unreaped zombie still keeps a
  /// group's id, but it can be stopped no more.
  bool groupHasLiveMember(pid_t group) const {
    if (group <= 0 || groupIsEmpty(group)) {
      return false;
    }
    const auto entries = processTable();
    return std::any_of(entries.begin(), entries.end(),
                       [group](const ProcessEntry& e) { return e.group == group; });
  }
};

} // namespace torvik
