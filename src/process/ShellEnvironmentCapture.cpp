#include "platform/UniqueFd.h"
#include "process/AdoptedChildren.h"
#include "process/BootTicks.h"
#include "process/ChildMarker.h"
#include "process/ChildProcess.h"
#include "process/CommandSearch.h"
#include "process/LiveRunners.h"
#include "process/OwnLaunches.h"
#include "process/ProcessLauncher.h"
#include "process/ProcessTree.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"
#include "process/Timespec.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace torvik {

namespace {

using namespace std::chrono_literals;

// The command the shell runs: a marker, then the environment NUL-separated, so values may hold
// line feeds. The two characters \0 reach printf, which writes the NUL byte.
constexpr const char* kCaptureCommand = "printf '%s\\0' __TORVIK_ENV__; /usr/bin/env -0";
constexpr std::size_t kMaxCaptureBytes = 16 * 1024 * 1024;
constexpr auto kStopGrace = 1s;
// What the shell left running once it printed the environment: a moment to end by itself (an
// agent removes its socket on SIGTERM) before it is killed.
constexpr auto kShellLeftoverGrace = 300ms;
constexpr auto kReapWait = 500ms;

enum class ReadState { open, ended, failed };

// Reads what is available now; the descriptor is non-blocking.
ReadState readAvailable(int fd, std::string& output) {
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count > 0) {
      output.append(buffer.data(), static_cast<std::size_t>(count));
      if (output.size() > kMaxCaptureBytes) {
        return ReadState::failed;
      }
      continue;
    }
    if (count == 0) {
      return ReadState::ended;
    }
    if (errno == EINTR) {
      continue;
    }
    return errno == EAGAIN ? ReadState::open : ReadState::failed;
  }
}

// The login shell and what it starts, from its launch until it has been stopped with all of
// that: its descendants, its group (it leads a session of its own, and its group with it), and
// the orphans this process took in since its launch that carry its mark, or whose environment
// cannot be read (an agent that makes itself undumpable, as ssh-agent does, also hides its mark).
class LoginShell final : public LiveChild {
public:
  LoginShell(ProcessTable& table, TreeMember shell, const LaunchMark& since, std::string mark)
      : m_table(table), m_shell(shell), m_since(since), m_mark(std::move(mark)) {}

  /// For the teardown of the quit: kills all of it at once.
  void forceKill() override {
    m_killed = true;
    auto seeds = orphans();
    seeds.push_back(m_shell);
    seeds =
        ProcessTree::merged(seeds, ProcessTree::groupMembers(m_shell.pid, m_shell.started, m_table, m_since));
    ProcessTree::killTrees(seeds, m_table, m_since);
  }
  /// Ends what is left, each given a moment to go by itself first.
  void stop(ShellEnvironment::Duration grace) {
    ProcessTree::stopTree(m_shell.pid, m_shell.started, grace, m_table, m_since, orphans());
  }
  bool wasKilled() const { return m_killed; }
  const TreeMember& shell() const { return m_shell; }
  const std::string& mark() const { return m_mark; }

private:
  std::vector<TreeMember> orphans() const {
    std::vector<TreeMember> found;
    for (const pid_t orphan : AdoptedChildren::collect()) {
      const auto started = m_table.startTime(orphan);
      if (!started || *started < m_shell.started) {
        continue;
      }
      const auto mark = m_table.variableOf(orphan, ChildMarker::kVariable);
      if (mark ? *mark == m_mark : m_table.environmentHidden(orphan)) {
        found.push_back(TreeMember{orphan, *started});
      }
    }
    return found;
  }

  ProcessTable& m_table;
  const TreeMember m_shell;
  const LaunchMark m_since;
  const std::string m_mark;
  std::atomic<bool> m_killed{false};
};

} // namespace

std::string ShellEnvironment::loginShell() const {
  if (const auto shell = m_system.accountShell(); shell && CommandSearch::isExecutableFile(*shell)) {
    return *shell;
  }
  const TextMap variables = m_system.variables();
  if (const auto shell = variables.find("SHELL");
      shell != variables.end() && CommandSearch::isExecutableFile(shell->second)) {
    return shell->second;
  }
  return "/bin/sh";
}

std::optional<TextMap> ShellEnvironment::read(const std::string& shell, Duration timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The environment holds secrets: it travels through a pipe and never touches the disk.
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return std::nullopt;
  }
  // Descriptors above 0, 1 and 2, so they cannot collide with the child's standard streams.
  UniqueFd readEnd(movedAboveStandard(fds[0]));
  UniqueFd writeEnd(movedAboveStandard(fds[1]));
  UniqueFd nullDevice(movedAboveStandard(::open("/dev/null", O_RDWR | O_CLOEXEC)));
  if (readEnd.get() < 0 || writeEnd.get() < 0 || nullDevice.get() < 0) {
    return std::nullopt;
  }
  // The child's end must block like any standard output.
  ::fcntl(writeEnd.get(), F_SETFL, ::fcntl(writeEnd.get(), F_GETFL) & ~O_NONBLOCK);

  SpawnRequest request;
  request.path = shell;
  request.argv = {shell, "-l", "-i", "-c", kCaptureCommand};
  request.environment = m_system.variables();
  // Marked as every child is: whatever the start-up files leave running carries the mark.
  std::string childMark = ChildMarker::next();
  request.environment->insert_or_assign(ChildMarker::kVariable, childMark);
  // What the login profile leaves running is no launch of torvik's own, to be spared as an orphan;
  // nor is the sign to be captured into servers' environments.
  request.environment->erase(OwnLaunches::kVariable);
  const std::string home = m_system.home();
  std::error_code error;
  if (std::filesystem::is_directory(home, error)) {
    request.workingDirectory = home;
  }
  request.stdinFd = nullDevice.get();
  request.stdoutFd = writeEnd.get();
  request.stderrFd = nullDevice.get();
  // A session of its own: an interactive shell without a terminal can then never be stopped by
  // job control (SIGTTOU, SIGTTIN), and its whole tree can be found by group.
  request.newSession = true;

  // Recorded like every child; once the quit's teardown has begun no shell starts.
  std::optional<LiveRunners::Admission> admission = m_live != nullptr ? m_live->admit() : std::nullopt;
  if (m_live != nullptr && !admission) {
    return std::nullopt;
  }
  const LaunchMark mark = m_table.launchMark();
  const StartTime beforeLaunch = BootTicks::now();
  const LaunchResult launched = m_launcher.launch(request);
  writeEnd.reset();
  nullDevice.reset();
  if (launched.pid <= 0) {
    return std::nullopt;
  }
  ChildProcess child;
  child.adopt(launched.pid);
  const StartTime started = m_table.startTime(launched.pid).value_or(beforeLaunch);
  const auto login =
      std::make_shared<LoginShell>(m_table, TreeMember{launched.pid, started}, mark, std::move(childMark));
  if (admission) {
    admission->keep(login, ChildRecord::Child{login->shell(), login->mark()});
  }

  std::string output;
  ReadState state = ReadState::open;
  bool finished = false;
  while (state != ReadState::failed) {
    if (!child.isRunning()) {
      // Whatever the shell wrote is in the pipe already.
      if (state == ReadState::open) {
        state = readAvailable(readEnd.get(), output);
      }
      finished = state != ReadState::failed;
      break;
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= Duration::zero()) {
      break;
    }
    std::array<pollfd, 2> watched{pollfd{child.exitDescriptor(), POLLIN, 0},
                                  pollfd{state == ReadState::open ? readEnd.get() : -1, POLLIN, 0}};
    const timespec limit = toTimespec(child.exitDescriptor() >= 0 ? left : std::min<Duration>(left, 5ms));
    ::ppoll(watched.data(), watched.size(), &limit, nullptr);
    if (state == ReadState::open && watched[1].revents != 0) {
      state = readAvailable(readEnd.get(), output);
    }
  }
  // Out of time (a start-up file waiting for input) or far too much output, the shell is
  // stopped; once it printed the environment and ended, what it left running (a program started
  // in the background, an agent that went into a session of its own) is ended right away.
  login->stop(finished ? Duration(kShellLeftoverGrace) : Duration(kStopGrace));
  if (m_live != nullptr) {
    LiveRunners::leave(m_live->table(), login.get());
  }
  child.waitForExit(kReapWait);
  // A shell killed by the quit may have printed only part of the environment.
  if (!finished || login->wasKilled()) {
    return std::nullopt;
  }
  return parse(output);
}

} // namespace torvik
