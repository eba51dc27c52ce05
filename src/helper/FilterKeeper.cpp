#include "helper/FilterKeeper.h"

#include "process/ProcProcessTable.h"
#include "process/ProcessLauncher.h"
#include "process/ProcessTree.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace torvik::FilterKeeper {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStep = 20ms;
// The killed tree's end, a pass at a time: a process that forked while the last pass froze the
// tree is caught by the next.
constexpr int kKillPasses = 5;
constexpr auto kKillWait = 1s;
// What the filter gives the keeper beyond the grace before it kills the keeper itself.
constexpr auto kKeeperSlack = 5s;

// What the keeper tells the filter once, when the server is started or could not be.
struct Report {
  pid_t server = -1;
  int error = 0;
};

struct Plan {
  const std::string* executable = nullptr;
  const std::vector<std::string>* arguments = nullptr;
  int stdinFd = -1;
  int stdoutFd = -1;
  int control = -1; ///< the keeper's end: readable (end of file) once the filter asks or is gone
  int report = -1;  ///< the keeper's end of the report pipe
};

void closeRange(int from, int to) {
  if (from > to) {
    return;
  }
  if (::syscall(SYS_close_range, static_cast<unsigned>(from), static_cast<unsigned>(to), 0U) == 0) {
    return;
  }
  rlimit limit{};
  const int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                       ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
                       : 65536;
  for (int fd = from; fd <= std::min(to, last); ++fd) {
    ::close(fd);
  }
}

// Closes every descriptor but those named: the keeper must hold none of the agent's pipes, or
// the agent would wait for their end as long as the keeper runs.
void closeAllBut(std::vector<int> kept) {
  std::sort(kept.begin(), kept.end());
  int from = 0;
  for (const int fd : kept) {
    if (fd < 0) {
      continue;
    }
    closeRange(from, fd - 1);
    from = std::max(from, fd + 1);
  }
  closeRange(from, ~0U >> 1);
}

void writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// The server and what is left of its tree, from the keeper's side.
class Tree {
public:
  explicit Tree(pid_t server) : m_server(server) {}

  bool serverEnded() const { return m_status.has_value(); }
  int exitStatus() const { return m_status ? exitStatusFor(*m_status) : 1; }

  // Reaps every child that has ended: the server, and the orphans taken in.
  void reap() {
    int status = 0;
    pid_t pid = 0;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0 || (pid < 0 && errno == EINTR)) {
      if (pid == m_server) {
        m_status = status;
      }
    }
  }

  // SIGTERM to the whole tree at once, frozen first so that none of it forks meanwhile; then up
  // to `grace` for it to go; then SIGKILL, frozen again with whatever it started meanwhile.
  void end(std::chrono::milliseconds grace) {
    if (gone()) {
      return; // the usual end: the server exited and left nothing
    }
    const auto frozen = freeze();
    signalAll(SIGTERM, frozen);
    signalAll(SIGCONT, frozen);
    awaitGone(Clock::now() + grace);
    for (int pass = 0; pass < kKillPasses && !gone(); ++pass) {
      signalAll(SIGKILL, freeze());
      awaitGone(Clock::now() + kKillWait);
    }
  }

private:
  // The keeper's live children: the server while it runs, and the orphans taken in.
  std::vector<TreeMember> children() const {
    std::vector<TreeMember> found;
    const pid_t self = ::getpid();
    for (const auto& entry : m_table.processTable()) {
      if (entry.parent == self) {
        found.push_back(TreeMember{entry.pid, entry.started});
      }
    }
    return found;
  }

  std::vector<TreeMember> freeze() { return ProcessTree::freezeTree(0, std::nullopt, children(), m_table); }

  void signalAll(int signalNumber, const std::vector<TreeMember>& members) {
    // The server's group too, where the process table cannot show its members. Its id is the
    // server's own, which stays ours until the server is reaped.
    if (!m_status) {
      ::kill(-m_server, signalNumber);
      ::kill(m_server, signalNumber);
    }
    for (const auto& member : members) {
      m_table.signal(member, signalNumber);
    }
  }

  // True once the server is reaped and nothing of its tree is left. Every process of the tree is
  // a descendant of one of the keeper's children, so with no child left the process table need
  // not be read.
  bool gone() {
    reap();
    if (!m_status) {
      return false;
    }
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD) {
      return true;
    }
    return ProcessTree::descendants(::getpid(), m_table.processTable()).empty();
  }

  void awaitGone(Clock::time_point deadline) {
    while (!gone() && Clock::now() < deadline) {
      std::this_thread::sleep_for(kStep);
    }
  }

  pid_t m_server;
  std::optional<int> m_status; ///< the server's wait status, once reaped
  ProcProcessTable m_table;
};

// Starts the server with every signal blocked in this thread, so that nothing of the keeper runs
// in the child before its exec; the child sets them all to their defaults.
LaunchResult launchServer(const Plan& plan) {
  SpawnRequest request;
  request.path = *plan.executable;
  request.argv.push_back(*plan.executable);
  request.argv.insert(request.argv.end(), plan.arguments->begin(), plan.arguments->end());
  request.stdinFd = plan.stdinFd;
  request.stdoutFd = plan.stdoutFd;
  request.stderrFd = STDERR_FILENO;
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &previous);
  const LaunchResult launched = CloneLauncher::launchFromThisThread(request);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  return launched;
}

[[noreturn]] void keep(const Plan& plan) {
  ::prctl(PR_SET_NAME, "torvik-keeper", 0, 0, 0);
  // A group of its own: a signal to the filter's group (a terminal's Ctrl+C) reaches the filter,
  // which asks the keeper; SIGKILL to that group leaves the keeper to end the tree.
  ::setpgid(0, 0);
  // Without it, a daemon that leaves the server's group goes to init; the group is still ended.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  ::signal(SIGPIPE, SIG_IGN);
  sigset_t watched;
  sigemptyset(&watched);
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) {
    sigaddset(&watched, number);
  }
  ::sigprocmask(SIG_BLOCK, &watched, nullptr);
  const int signals = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  closeAllBut({0, 1, 2, plan.control, plan.report, plan.stdinFd, plan.stdoutFd, signals});
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ::dup2(nothing, STDIN_FILENO);
  ::dup2(nothing, STDOUT_FILENO);

  const LaunchResult launched = launchServer(plan);
  const Report report{launched.pid, launched.pid > 0 ? 0 : launched.error};
  writeAll(plan.report, &report, sizeof report);
  ::close(plan.report);
  ::close(plan.stdinFd);
  ::close(plan.stdoutFd);
  ::dup2(nothing, STDERR_FILENO);
  if (launched.pid <= 0) {
    ::_exit(127);
  }

  Tree tree(launched.pid);
  for (;;) {
    tree.reap();
    if (tree.serverEnded()) {
      break;
    }
    pollfd ready[] = {{plan.control, POLLIN, 0}, {signals, POLLIN, 0}};
    // Without a signal descriptor the server's end is looked for at each step.
    const int count =
        ::poll(ready, signals >= 0 ? 2 : 1, signals >= 0 ? -1 : static_cast<int>(kStep.count()));
    if (count < 0 && errno != EINTR) {
      break;
    }
    if (ready[0].revents != 0) {
      break; // the filter asks, or is gone
    }
    bool stop = false;
    signalfd_siginfo info{};
    while (signals >= 0 && ::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      stop = stop || info.ssi_signo != SIGCHLD;
    }
    if (stop) {
      break;
    }
  }
  tree.end(kGrace);
  ::_exit(tree.exitStatus());
}

bool makePipe(UniqueFd& read, UniqueFd& write) {
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return false;
  }
  read.reset(movedAboveStandard(fds[0]));
  write.reset(movedAboveStandard(fds[1]));
  return read.valid() && write.valid();
}

} // namespace

int exitStatusFor(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
}

Keeper
start(const std::string& executable, const std::vector<std::string>& arguments, int stdinFd, int stdoutFd) {
  Keeper keeper;
  UniqueFd controlRead;
  UniqueFd controlWrite;
  UniqueFd reportRead;
  UniqueFd reportWrite;
  if (!makePipe(controlRead, controlWrite) || !makePipe(reportRead, reportWrite)) {
    keeper.error = errno != 0 ? errno : EMFILE;
    return keeper;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    keeper.error = errno;
    return keeper;
  }
  if (pid == 0) {
    keep(Plan{&executable, &arguments, stdinFd, stdoutFd, controlRead.get(), reportWrite.get()});
  }
  keeper.pid = pid;
  keeper.control = std::move(controlWrite);
  controlRead.reset();
  reportWrite.reset();
  Report report;
  ssize_t got = 0;
  do {
    got = ::read(reportRead.get(), &report, sizeof report);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof report)) {
    keeper.error = ECHILD; // the keeper ended before it could say
  } else {
    keeper.server = report.server;
    keeper.error = report.error;
  }
  return keeper;
}

void stop(Keeper& keeper, ChildProcess& watched) {
  if (keeper.pid <= 0) {
    return;
  }
  keeper.control.reset();
  if (!watched.waitForExit(kGrace + kKeeperSlack)) {
    watched.signal(SIGKILL);
    watched.waitForExit(kKeeperSlack);
  }
}

} // namespace torvik::FilterKeeper
