#include "process/ProcProcessTable.h"

#include "platform/Text.h"
#include "platform/UniqueFd.h"
#include "process/ProcFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace torvik {

namespace {

// Index of starttime among the fields after the command name (field 22 of the line; the state,
// field 3, is index 0).
constexpr std::size_t kStartTimeIndex = 19;

template <class Number> std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool isDead(char state) {
  return state == 'Z' || state == 'X' || state == 'x';
}

int pidfdOpen(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSendSignal(int pidfd, int signalNumber) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0));
}

// The number after "processes " in /proc/stat: every process and thread created since boot.
std::optional<uint64_t> forksSinceBoot() {
  const auto read = readProcFile(AT_FDCWD, "/proc/stat");
  if (!read) {
    return std::nullopt;
  }
  const std::string& text = *read;
  const auto at = text.find("\nprocesses ");
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const auto begin = at + 11;
  return number<uint64_t>(std::string_view(text).substr(begin, text.find('\n', begin) - begin));
}

// From /proc/loadavg ("0.00 0.01 0.05 1/180 4711"): the tasks alive and the last pid handed out.
std::optional<std::pair<uint64_t, pid_t>> tasksAndLastPid() {
  const auto read = readProcFile(AT_FDCWD, "/proc/loadavg");
  if (!read) {
    return std::nullopt;
  }
  const std::string& text = *read;
  const auto slash = text.find('/');
  const auto space = text.find(' ', slash);
  if (slash == std::string::npos || space == std::string::npos) {
    return std::nullopt;
  }
  auto tasks = number<uint64_t>(std::string_view(text).substr(slash + 1, space - slash - 1));
  const auto end = text.find_first_of(" \n", space + 1);
  auto last = number<pid_t>(std::string_view(text).substr(space + 1, end - space - 1));
  if (!tasks || !last) {
    return std::nullopt;
  }
  return std::pair{*tasks, *last};
}

std::optional<pid_t> pidMax() {
  const auto read = readProcFile(AT_FDCWD, "/proc/sys/kernel/pid_max");
  if (!read) {
    return std::nullopt;
  }
  const std::string& text = *read;
  return number<pid_t>(std::string_view(text).substr(0, text.find('\n')));
}

} // namespace

std::optional<ProcStat> ProcProcessTable::parseStat(std::string_view line) {
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  ProcStat stat;
  const auto pid = number<pid_t>(Text::trimSpacesAndTabs(line.substr(0, open)));
  if (!pid) {
    return std::nullopt;
  }
  stat.pid = *pid;
  std::string_view rest = line.substr(close + 1);
  std::size_t index = 0;
  while (index <= kStartTimeIndex) {
    const auto begin = rest.find_first_not_of(" \n");
    if (begin == std::string_view::npos) {
      return std::nullopt;
    }
    rest.remove_prefix(begin);
    const auto end = rest.find_first_of(" \n");
    const std::string_view field = rest.substr(0, end);
    switch (index) {
    case 0:
      stat.state = field.empty() ? '?' : field.front();
      break;
    case 1:
      if (auto parent = number<pid_t>(field)) {
        stat.parent = *parent;
      } else {
        return std::nullopt;
      }
      break;
    case 2:
      if (auto group = number<pid_t>(field)) {
        stat.group = *group;
      } else {
        return std::nullopt;
      }
      break;
    case 3:
      if (auto session = number<pid_t>(field)) {
        stat.session = *session;
      } else {
        return std::nullopt;
      }
      break;
    case kStartTimeIndex:
      if (auto ticks = number<uint64_t>(field)) {
        stat.started = StartTime{*ticks};
      } else {
        return std::nullopt;
      }
      break;
    default:
      break;
    }
    rest.remove_prefix(field.size());
    ++index;
  }
  return stat;
}

std::optional<ProcStat> ProcProcessTable::readStat(pid_t pid, int procFd) {
  if (pid <= 0) {
    return std::nullopt;
  }
  const std::string path = (procFd >= 0 ? "" : "/proc/") + std::to_string(pid) + "/stat";
  const auto line = readProcFile(procFd >= 0 ? procFd : AT_FDCWD, path.c_str());
  if (!line) {
    return std::nullopt;
  }
  auto stat = parseStat(*line);
  if (!stat || stat->pid != pid) {
    return std::nullopt;
  }
  return stat;
}

std::optional<StartTime> ProcProcessTable::startTime(pid_t pid) const {
  const auto stat = readStat(pid);
  if (!stat || isDead(stat->state)) {
    return std::nullopt;
  }
  return stat->started;
}

std::vector<ProcessEntry> ProcProcessTable::scan(pid_t above) const {
  std::vector<ProcessEntry> entries;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) {
    return entries;
  }
  while (const dirent* entry = ::readdir(proc)) {
    const auto pid = number<pid_t>(entry->d_name);
    if (!pid || *pid <= above) {
      continue;
    }
    const auto stat = readStat(*pid, ::dirfd(proc));
    if (stat && !isDead(stat->state)) {
      entries.push_back(ProcessEntry{stat->pid, stat->parent, stat->group, stat->started});
    }
  }
  ::closedir(proc);
  return entries;
}

std::vector<ProcessEntry> ProcProcessTable::processTable() const {
  return scan(0);
}

LaunchMark ProcProcessTable::launchMark() const {
  // The fork count first: whatever is created after the last pid is read is counted too.
  const auto forks = forksSinceBoot();
  const auto tasks = tasksAndLastPid();
  if (!forks || !tasks) {
    return {};
  }
  return LaunchMark{*forks, tasks->second, tasks->first, true};
}

bool ProcProcessTable::pidsOnlyGrewSince(const LaunchMark& mark,
                                         uint64_t forksNow,
                                         pid_t lastPidNow,
                                         pid_t pidMax) {
  // Pids are handed out in increasing order and start again low (300, or 1 in a namespace) past
  // the limit. A counter below the mark's has come round; one at or above it has either not, or
  // gone a whole round, which takes more new tasks than the limit less the tasks that were alive.
  constexpr uint64_t kLowestRestart = 300;
  if (!mark.known || lastPidNow < mark.lastPid || forksNow < mark.forks || pidMax <= 0) {
    return false;
  }
  const auto limit = static_cast<uint64_t>(pidMax);
  return (forksNow - mark.forks) + mark.tasks + kLowestRestart < limit;
}

std::vector<ProcessEntry> ProcProcessTable::processesSince(const LaunchMark& mark) const {
  const auto forks = forksSinceBoot();
  const auto tasks = tasksAndLastPid();
  const auto limit = pidMax();
  if (forks && tasks && limit && pidsOnlyGrewSince(mark, *forks, tasks->second, *limit)) {
    return scan(mark.lastPid);
  }
  return scan(0);
}

bool ProcProcessTable::groupIsEmpty(pid_t group) const {
  return group > 0 && ::kill(-group, 0) != 0 && errno == ESRCH;
}

bool ProcProcessTable::hasStopped(const TreeMember& member) const {
  const auto stat = readStat(member.pid);
  if (!stat || isDead(stat->state) || stat->started != member.started) {
    return true;
  }
  // 't' is a stop under a tracer; either way the process runs no code of its own.
  return stat->state == 'T' || stat->state == 't';
}

bool ProcProcessTable::signal(const TreeMember& member, int signalNumber) {
  if (member.pid <= 0) {
    return false;
  }
  // Pin the process first, then check its identity: a pid recycled after the check cannot be
  // hit, because the signal goes to the pinned process.
  const UniqueFd pidfd(pidfdOpen(member.pid));
  if (!pidfd.valid()) {
    if (errno == ESRCH) {
      return false;
    }
    // Without pidfds (an old kernel or a sandbox) the check and the signal are separate.
    return isSame(member) && ::kill(member.pid, signalNumber) == 0;
  }
  return isSame(member) && pidfdSendSignal(pidfd.get(), signalNumber) == 0;
}

std::optional<std::string> ProcProcessTable::variableOf(pid_t pid, std::string_view name) const {
  if (pid <= 0 || name.empty()) {
    return std::nullopt;
  }
  const std::string path = "/proc/" + std::to_string(pid) + "/environ";
  const auto environment = readProcFile(AT_FDCWD, path.c_str());
  if (!environment) {
    return std::nullopt;
  }
  // NUL-separated "NAME=value" entries; the first of a name counts, as getenv reads it.
  std::string_view rest(*environment);
  while (!rest.empty()) {
    const auto end = rest.find('\0');
    const std::string_view entry = rest.substr(0, end);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=') {
      return std::string(entry.substr(name.size() + 1));
    }
    if (end == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool ProcProcessTable::environmentHidden(pid_t pid) const {
  if (pid <= 0) {
    return false;
  }
  const std::string path = "/proc/" + std::to_string(pid) + "/environ";
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // Gone meanwhile (ENOENT, ESRCH) hides nothing; the kernel refuses the opening itself.
  return !fd.valid() && (errno == EACCES || errno == EPERM) && isAlive(pid);
}

bool ProcProcessTable::runsAsThisUser(pid_t pid) const {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  const auto status = pid > 0 ? readProcFile(AT_FDCWD, path.c_str()) : std::nullopt;
  if (!status) {
    return false;
  }
  // "Uid:\t<real>\t<effective>\t<saved>\t<file system>"
  const auto at = status->find("\nUid:");
  if (at == std::string::npos) {
    return false;
  }
  std::string_view rest = std::string_view(*status).substr(at + 5);
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  const auto real = number<uid_t>(rest.substr(0, rest.find_first_of(" \t\n")));
  return real && *real == ::getuid();
}

std::optional<pid_t> ProcProcessTable::sessionOf(pid_t pid) const {
  const auto stat = readStat(pid);
  if (!stat || isDead(stat->state)) {
    return std::nullopt;
  }
  return stat->session;
}

} // namespace torvik
