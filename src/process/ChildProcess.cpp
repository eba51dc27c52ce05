#include "process/ChildProcess.h"

#include "process/LateReaper.h"
#include "process/Timespec.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace torvik {

namespace {

Termination terminationOf(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) {
    return Termination{Termination::Reason::exit, info.si_status};
  }
  return Termination{Termination::Reason::signal, info.si_status};
}

} // namespace

ChildProcess::~ChildProcess() {
  reap();
}

void ChildProcess::adopt(pid_t pid) {
  const std::lock_guard lock(m_mutex);
  m_pid = pid;
  // The pid of our own unreaped child cannot be recycled, so opening it now is race-free.
  m_pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

void ChildProcess::observeExit() {
  if (m_exited || m_pid <= 0) {
    return;
  }
  if (m_handedOver && !m_pidfd.valid()) {
    // Once the late reaper has reaped it, the bare pid may be a stranger's: ask no more.
    m_exited = true;
    return;
  }
  siginfo_t info{};
  int result = 0;
  do {
    // WNOWAIT: look at the exit but leave the child a zombie, so its pid stays ours. After the
    // hand-over the pidfd names the child itself, whoever holds its pid by then.
    result = m_handedOver
                 ? ::waitid(P_PIDFD, static_cast<id_t>(m_pidfd.get()), &info, WEXITED | WNOHANG | WNOWAIT)
                 : ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (result < 0 && errno == EINTR);
  if (result == 0 && info.si_pid == m_pid) {
    m_termination = terminationOf(info);
    m_exited = true;
  } else if (result < 0 && errno == ECHILD) {
    // Someone else reaped it (the late reaper, an application-wide SIGCHLD handler); the status
    // is lost.
    m_exited = true;
    m_reaped = true;
  }
}

bool ChildProcess::isRunning() {
  const std::lock_guard lock(m_mutex);
  observeExit();
  return !m_exited && m_pid > 0;
}

std::optional<Termination> ChildProcess::termination() {
  const std::lock_guard lock(m_mutex);
  observeExit();
  return m_termination;
}

void ChildProcess::reap() {
  const std::lock_guard lock(m_mutex);
  observeExit();
  if (m_reaped || m_handedOver || m_pid <= 0) {
    return;
  }
  if (m_exited) {
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    return;
  }
  // Still running: a kill that has not taken effect yet on a busy machine, or an owner that is
  // going away. Skipping the reap would leave a zombie for good.
  LateReaper::adopt(m_pid);
  m_handedOver = true;
}

bool ChildProcess::waitForExit(Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (!isRunning()) {
      return true;
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= Duration::zero()) {
      return false;
    }
    if (m_pidfd.valid()) {
      pollfd watched{m_pidfd.get(), POLLIN, 0};
      const timespec limit = toTimespec(left);
      ::ppoll(&watched, 1, &limit, nullptr);
    } else {
      const timespec step = toTimespec(std::min<Duration>(left, std::chrono::milliseconds(2)));
      ::nanosleep(&step, nullptr);
    }
  }
}

void ChildProcess::awaitExit() {
  if (m_pid <= 0) {
    return;
  }
  bool handedOver = false;
  {
    const std::lock_guard lock(m_mutex);
    handedOver = m_handedOver;
  }
  siginfo_t info{};
  // Blocks in the kernel without a time limit; WNOWAIT leaves the child a zombie, so its pid
  // stays ours. ECHILD (someone else reaped it) ends the wait too.
  if (!handedOver) {
    while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
  } else if (m_pidfd.valid()) {
    while (::waitid(P_PIDFD, static_cast<id_t>(m_pidfd.get()), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
  }
  isRunning(); // takes the exit in
}

void ChildProcess::signal(int signalNumber) {
  const std::lock_guard lock(m_mutex);
  if (!m_reaped && !m_handedOver && m_pid > 0) {
    ::kill(m_pid, signalNumber);
  }
}

} // namespace torvik
