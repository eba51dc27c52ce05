#pragma once

#include "platform/UniqueFd.h"
#include "process/LiveRunners.h"
#include "process/MCPMessageBuffer.h"
#include "process/ProcessRunner.h"
#include "process/ProcessTable.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvik {

/// The shared inside of a ProcessRunner: what the reader threads, the registry of live runners and
/// the owner all reach. Only the runner's own sources use it.
class RunnerCore final : public LiveChild {
public:
  using Duration = ProcessRunner::Duration;

  RunnerCore(ProcessTable& table, std::weak_ptr<LiveRunners::Table> live, bool capturesRawStdout);
  ~RunnerCore() override;
  RunnerCore(const RunnerCore&) = delete;
  RunnerCore& operator=(const RunnerCore&) = delete;

  /// False when the descriptors that stop the reader threads could not be made.
  bool isUsable() const { return m_stopReading.valid() && m_stopWriting.valid(); }
  /// Takes over the launched child and our end of its standard input. `mark` is the child's
  /// `ChildMarker`, which tells the orphans of its tree that this process took in.
  void adopt(pid_t pid,
             UniqueFd stdinFd,
             std::optional<StartTime> rootStarted,
             const LaunchMark& launchMark,
             std::string mark);

  // Reader threads.
  static void drain(std::shared_ptr<RunnerCore> core, UniqueFd fd, bool isStdout);
  void handleStdout(std::string_view chunk);
  void handleStderr(std::string_view chunk);

  // Messages.
  ProbeOutcome<std::string> readMessage(Duration timeout, std::stop_token stop);
  std::optional<ProbeFailure> write(std::string_view bytes);
  std::size_t waitingReaders() const;

  // Output.
  std::string stderrString() const;
  bool stdoutFinished() const;
  bool waitForStdoutEnd(Duration timeout);
  std::string rawStdout() const;
  std::size_t retainedBytes() const;

  // The child.
  pid_t pid() const { return m_child.pid(); }
  /// The child as the live registry records it: pid and start time.
  TreeMember root() const { return TreeMember{m_child.pid(), m_rootStarted.value_or(StartTime{})}; }
  bool isRunning() { return m_child.isRunning(); }
  std::optional<Termination> termination() { return m_child.termination(); }
  bool waitForExit(Duration timeout) { return m_child.waitForExit(timeout); }

  // Teardown.
  void terminateAndReap(Duration gracePeriod);
  void forceKill() override;
  /// Stops both reader threads at once.
  void abandonReaders();

private:
  struct Waiter {
    std::optional<std::string> message;
    std::optional<ProbeFailure> failure;
    bool done = false;
  };

  void stdoutEnded();
  void stderrEnded();
  void deliver(std::string message, std::vector<Waiter*>& woken);
  /// Framing stops for good: the oldest waiting reader gets the failure, every later one too.
  void failFraming(ProbeFailure failure, std::vector<Waiter*>& woken);
  void failPendingReaders();
  void closeStdin();
  void leaveRegistry();
  void signalTree(int signalNumber, const std::vector<TreeMember>& tree);
  std::vector<TreeMember> killTree(const std::vector<TreeMember>& seeds);
  std::vector<TreeMember> groupMembers() const;
  /// The orphans of the child's tree that this process took in, with what they started.
  std::vector<TreeMember> adoptedOrphans() const;
  void stopLeftovers(const std::vector<TreeMember>& tree);

  ProcessTable& m_table;
  std::weak_ptr<LiveRunners::Table> m_live;
  const bool m_capturesRawStdout;

  ChildProcess m_child;
  std::optional<StartTime> m_rootStarted;
  LaunchMark m_launchMark; ///< taken before the launch: nothing older belongs to the child's tree
  std::string m_mark;      ///< the child's `ChildMarker`
  UniqueFd m_stopReading;  ///< eventfd: the reader threads stop
  UniqueFd m_stopWriting;  ///< eventfd: a blocked write gives up

  // Everything the reader threads and message readers share.
  mutable std::mutex m_stateMutex;
  std::condition_variable_any m_stateChanged;
  bool m_didTerminate = false;
  std::string m_stderrData;
  std::string m_stderrTailData;
  bool m_stderrDropped = false;
  std::string m_rawStdout;
  MCPMessageBuffer m_messageBuffer;
  std::deque<std::string> m_messageQueue;
  std::deque<Waiter*> m_pending;
  bool m_closed = false;
  std::optional<ProbeFailure> m_framingError;
  std::size_t m_outputWithoutMessage = 0; ///< standard output bytes since the last MCP message
  bool m_stdoutFinished = false;
  bool m_stderrFinished = false;

  std::mutex m_stdinMutex;
  UniqueFd m_stdinFd;

  std::mutex m_treeMutex;
  std::optional<std::vector<TreeMember>> m_teardownTree;
  bool m_killRequested = false; ///< a forced kill came before the teardown recorded its tree
};

} // namespace torvik
