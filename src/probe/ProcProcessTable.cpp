/*
 * Reads process identities from /proc and sends signals to processes whose identity still holds.
 * Data flows from readSmallFile through parseStat to readStat, on which both the single lookup and
 * the table scan rest; groupTable filters that scan. Processes can end at any moment, so an entry
 * that vanishes or cannot be parsed is treated as absent, not as an error. Nothing is cached, so
 * every call sees the current state.
 */
#include "probe/ProcProcessTable.h"

#include "probe/TextLines.h"

#include <array>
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

// The whole text must be a number: "12x" and empty text give no value, and so does a number too
// large for the type.
template <class Number> std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// A zombie keeps its /proc entry until its parent collects it, so the entry alone does not prove
// that a process is running.
bool isDead(char state) {
  return state == 'Z' || state == 'X' || state == 'x';
}

int pidfdOpen(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// With a null info argument the kernel fills in the signal details as kill does.
int pidfdSendSignal(int pidfd, int signalNumber) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0));
}

bool readSmallFile(const char* path, std::string& out) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  std::array<char, 1024> buffer{};
  out.clear();
  // Files in /proc report no useful size, so the text is read in chunks until the end. An
  // interrupted read is repeated.
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return !out.empty();
}

} // namespace

std::optional<ProcStat> ProcProcessTable::parseStat(std::string_view line) {
  // The command name may itself contain spaces and parentheses, so it is bounded by the first
  // opening and the last closing one. In "42 (a) b) S 1 42 ..." the name is "a) b", and the fields
  // after it are state S, parent 1 and group 42.
  const auto open = line.find('(');
  const auto close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  ProcStat stat;
  const auto pid = number<pid_t>(TextLines::trimSpacesAndTabs(line.substr(0, open)));
  if (!pid) {
    return std::nullopt;
  }
  stat.pid = *pid;
  std::string_view rest = line.substr(close + 1);
  std::size_t index = 0;
  while (index <= kStartTimeIndex) {
    const auto begin = rest.find_first_not_of(" \n");
    // A line that ends before the start time is rejected whole, so a returned ProcStat has all its
    // fields set.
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
    // Removes only the field; the separator after it is skipped at the top of the next pass.
    rest.remove_prefix(field.size());
    ++index;
  }
  return stat;
}

std::optional<ProcStat> ProcProcessTable::readStat(pid_t pid) {
  if (pid <= 0) {
    return std::nullopt;
  }
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  std::string line;
  if (!readSmallFile(path.c_str(), line)) {
    return std::nullopt;
  }
  auto stat = parseStat(line);
  // The pid in the text must be the one asked for, so a caller never gets another process's data
  // under this pid.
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

std::vector<ProcessEntry> ProcProcessTable::processTable() const {
  std::vector<ProcessEntry> entries;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) {
    return entries;
  }
  while (const dirent* entry = ::readdir(proc)) {
    // Other names in /proc, such as "self" or "meminfo", do not parse as numbers and are skipped.
    const auto pid = number<pid_t>(entry->d_name);
    if (!pid || *pid <= 0) {
      continue;
    }
    // The process may have ended since its folder was listed; it is then left out and the scan
    // goes on.
    const auto stat = readStat(*pid);
    if (stat && !isDead(stat->state)) {
      entries.push_back(ProcessEntry{stat->pid, stat->parent, stat->group, stat->started});
    }
  }
  ::closedir(proc);
  return entries;
}

std::vector<ProcessEntry> ProcProcessTable::groupTable(pid_t group) const {
  std::vector<ProcessEntry> members;
  // An empty group is the common case after a clean exit; the kernel says so without a scan.
  if (group <= 0 || (::kill(-group, 0) != 0 && errno == ESRCH)) {
    return members;
  }
  for (const auto& entry : processTable()) {
    if (entry.group == group) {
      members.push_back(entry);
    }
  }
  return members;
}

bool ProcProcessTable::signal(const TreeMember& member, int signalNumber) {
  // Zero and negative numbers address whole process groups in kill, so they must not get that far.
  if (member.pid <= 0) {
    return false;
  }
  // Pin the process first, then check its identity: a pid recycled after the check cannot be
  // hit, because the signal goes to the pinned process.
  const int pidfd = pidfdOpen(member.pid);
  if (pidfd < 0) {
    if (errno == ESRCH) {
      return false;
    }
    // Without pidfds (an old kernel or a sandbox) the check and the signal are separate.
    return isSame(member) && ::kill(member.pid, signalNumber) == 0;
  }
  // The result is stored first so that the descriptor is closed whether or not the signal was
  // sent.
  const bool sent = isSame(member) && pidfdSendSignal(pidfd, signalNumber) == 0;
  ::close(pidfd);
  return sent;
}

} // namespace torvik
