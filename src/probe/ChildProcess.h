#pragma once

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

/// A child process of ours, from launch until it is reaped. Waiting for its exit wakes on the exit
/// itself (through a pidfd), and it is reaped exactly once. Until then its pid cannot be recycled,
/// so signalling it by pid is safe; after that it is never signalled again.
class ChildProcess {
public:
  using Duration = std::chrono::nanoseconds;

  ChildProcess() = default;
  /// Reaps the child when it has ended; a child still running stays a child of the process.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// Takes over a freshly launched child.
  void adopt(pid_t pid);

  pid_t pid() const { return m_pid; }
  /// True while the child has not ended; reaps it once it has.
  bool isRunning();
  /// How it ended; nothing while it runs (or when someone else reaped it).
  std::optional<Termination> termination();
  /// Waits up to `timeout` for the child to end; true when it has.
  bool waitForExit(Duration timeout);
  /// Sends a signal while the child is not reaped yet.
  void signal(int signalNumber);
  /// A descriptor that turns readable when the child ends; -1 without pidfd support.
  int exitDescriptor() const { return m_pidfd; }

private:
  void reapIfExited(); // m_mutex held

  std::mutex m_mutex;
  pid_t m_pid = -1;
  int m_pidfd = -1;
  bool m_reaped = false;
  std::optional<Termination> m_termination;
};

} // namespace torvik
