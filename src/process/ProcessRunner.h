#pragma once

#include "model/ProbeError.h"
#include "platform/TextMap.h"
#include "process/ChildProcess.h"
#include "process/ProbeOutcome.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace torvik {

class LiveRunners;
class PathResolver;
class ProcessLauncher;
class ProcessTable;
class RunnerCore;

/// What starting and stopping child processes needs; created once at start-up and handed down.
/// Everything referenced must outlive the runners.
struct ProcessServices {
  ProcessLauncher& launcher;
  ProcessTable& table;
  LiveRunners& live;
  const PathResolver& resolver;
};

/// One child process to start.
struct LaunchSpec {
  std::string command;
  std::vector<std::string> args; ///< without the executable
  TextMap env;                   ///< the server entry's own variables, laid over the base
  std::optional<std::string> workingDirectory;
  bool capturesRawStdout = false; ///< also keep standard output raw (one-shot commands)
  TextMap baseEnvironment;
};

/// One child process and everything done with it: three pipes, a reader thread for standard output
/// ("torvik.stdout") and one for standard error ("torvik.stderr"), capped capture of both, standard
/// output cut into MCP messages with a bounded queue, and a teardown that leaves nothing of the
/// child's process tree behind and never signals a recycled pid.
///
/// Destroying a runner that was not torn down force-kills its tree.
class ProcessRunner {
public:
  using Duration = std::chrono::nanoseconds;

  static constexpr std::size_t kStderrHeadBytes = 512 * 1024;
  static constexpr std::size_t kStderrTailTrimAt = 1024 * 1024;
  static constexpr std::size_t kRawStdoutBytes = 1024 * 1024;
  static constexpr std::size_t kMaxQueuedMessages = 256;
  /// Standard output past the last MCP message (one that names "jsonrpc") beyond which no message
  /// is awaited any more: as much as the largest message, so a server that floods its output
  /// without one fails at once instead of costing its reader a core until the time limit.
  static constexpr std::size_t kMaxOutputWithoutMessage = 64 * 1024 * 1024;

  /// Starts the child; spawnFailed with a one-line text when it cannot.
  static ProbeOutcome<std::unique_ptr<ProcessRunner>> start(const LaunchSpec& spec,
                                                            const ProcessServices& services);

  ~ProcessRunner();
  ProcessRunner(const ProcessRunner&) = delete;
  ProcessRunner& operator=(const ProcessRunner&) = delete;

  /// Writes all bytes to the child's standard input; spawnFailed "Process is not running" once
  /// teardown has begun or the child has ended, or the system's error when the pipe is broken.
  std::optional<ProbeFailure> write(std::string_view bytes);

  /// The next framed message from standard output, waiting at most `timeout`. Fails with
  /// timeout, noData (output ended), a framing protocolError, or cancellation through `stop`.
  ProbeOutcome<std::string> readMessage(Duration timeout, std::stop_token stop = {});
  /// Readers blocked in readMessage right now.
  std::size_t waitingReaders() const;

  /// Standard error as text: the head, and after a line "…" (when something was dropped) the tail.
  std::string stderrString() const;
  /// The server's last words, for a failure reason: standard error masked as a whole with the
  /// server's `known` values and by shape, then distilled and cut (`StderrText::reason`).
  std::string
  stderrReason(std::size_t maxTailLines, std::size_t maxLength, const std::vector<std::string>& known) const;

  /// The child's pid.
  pid_t pid() const;
  /// True while the child has not ended. The child is reaped only by the teardown, so its pid
  /// cannot be recycled while the runner may still signal it.
  bool isRunning() const;
  /// How the child ended; nothing while it runs.
  std::optional<Termination> termination() const;
  /// Waits until the child ends (woken by its exit, not by a poll tick); true when it has.
  bool waitForExit(Duration timeout) const;
  /// True once the standard-output reader has reached end of file (or was stopped).
  bool stdoutFinished() const;
  /// Waits until standard output has ended; true when it has.
  bool waitForStdoutEnd(Duration timeout) const;
  /// The raw standard output (kept only with capturesRawStdout; stops growing past 1 MiB).
  std::string rawStdout() const;
  /// Output bytes the runner holds right now (unframed, queued, stderr and raw capture).
  std::size_t retainedBytes() const;

  /// Closes standard input, sends SIGTERM to the tree, SIGKILL after the grace period, stops any
  /// leftover of the tree or process group, and reaps the child. Blocks; returns at once when a
  /// teardown has already begun.
  void terminateAndReap(Duration gracePeriod);
  /// SIGKILL to the whole tree at once, from any thread. Finishes off a teardown in progress.
  void forceKill();

  /// Sleeps for the duration; not cancellable.
  static void pause(Duration duration);

private:
  explicit ProcessRunner(std::shared_ptr<RunnerCore> core);

  std::shared_ptr<RunnerCore> m_core;
  std::thread m_stdoutReader;
  std::thread m_stderrReader;
};

} // namespace torvik
