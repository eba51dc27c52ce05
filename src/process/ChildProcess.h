#pragma once

#include "platform/UniqueFd.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace torvik {

/// How a child ended.
struct Termination {
  enum class Reason { exit, signal };
  Reason reason = Reason::exit;
  int status = 0; ///< the exit status, or the signal number
  bool operator==(const Termination&) const = default;
};

/// A child process of ours, from launch until it is reaped. Its exit is observed without reaping
/// it, so its pid (and the process-group id equal to it) cannot be recycled while we may still
/// signal the tree; only reap() lets the kernel release them. Waiting for the exit wakes on the
/// exit itself (through a pidfd), not on a poll tick.
class ChildProcess {
public:
  using Duration = std::chrono::nanoseconds;

  ChildProcess() = default;
  /// Reaps the child, as reap() does.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Takes over a freshly launched child.
  void adopt(pid_t pid);

  pid_t pid() const { return m_pid; }
  /// True while the child has not ended. Does not reap it.
  bool isRunning();
  /// How it ended; nothing while it runs (or when someone else reaped it).
  std::optional<Termination> termination();
  /// Waits up to `timeout` for the child to end; true when it has. Does not reap it.
  bool waitForExit(Duration timeout);
  /// Blocks until the child has ended, however long that takes. Does not reap it.
  void awaitExit();
  /// Releases the child's pid: at once when it has ended, else through the late reaper as soon as
  /// it ends. Call it when nothing is left to signal: afterwards signal() does nothing.
  void reap();
  /// Sends a signal unless the child was reaped or handed to the late reaper (its pid is ours
  /// only until it is reaped).
  void signal(int signalNumber);
  /// A descriptor that turns readable when the child ends; -1 without pidfd support.
  int exitDescriptor() const { return m_pidfd.get(); }

private:
  void observeExit(); // m_mutex held

  std::mutex m_mutex;
  pid_t m_pid = -1;
  UniqueFd m_pidfd;
  bool m_exited = false;
  bool m_reaped = false;
  bool m_handedOver = false; ///< still running at reap(): the late reaper reaps it
  std::optional<Termination> m_termination;
};

} // namespace torvik
