#include "platform/UniqueFd.h"
#include "process/BootTicks.h"
#include "process/ChildProcess.h"
#include "process/CommandSearch.h"
#include "process/OwnLaunches.h"
#include "process/ProcessLauncher.h"
#include "process/ProcessTree.h"
#include "process/ShellEnvironment.h"
#include "process/SystemEnvironment.h"
#include "process/Timespec.h"

#include <array>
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
  if (!finished) {
    // Out of time (a start-up file waiting for input) or far too much output.
    ProcessTree::stopTree(launched.pid, started, kStopGrace, m_table, mark);
  }
  child.waitForExit(kReapWait);
  if (!finished) {
    return std::nullopt;
  }
  return parse(output);
}

} // namespace torvik
