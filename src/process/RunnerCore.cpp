/*
 * Moves bytes between a launched child process and the threads that talk to it. Each reader thread
 * runs drain on one output pipe: standard output is framed into messages that go to a waiting
 * reader or into a bounded queue, and standard error is kept as a head and a tail. Buffers, queue
 * and end flags share m_stateMutex, and every wait on them uses m_stateChanged, while standard
 * input has its own mutex so that a blocked write does not hold up the readers. Two eventfds break
 * the blocking polls; adopt has to come before any use of the child.
 */
#include "process/RunnerCore.h"

#include "platform/ThreadName.h"
#include "process/StderrText.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace torvik {

namespace {

// The most one read takes, so a stopped reader takes at most 16 * 65536 bytes, 1 MiB, before it
// ends.
constexpr std::size_t kReadBufferBytes = 65536;
// What a stopped reader still takes from its pipe: what the child wrote before it ended, which a
// reader that a busy machine has not run yet would otherwise drop. Bounded, as a leftover that
// keeps the pipe open may still be writing.
constexpr int kFinalReads = 16;

// Nothing here reads the counter back, so the eventfd stays readable: one wake reaches every
// thread polling it, and also those that start to poll later. A repeated wake does no harm.
void wake(const UniqueFd& eventFd) {
  if (eventFd.valid()) {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(eventFd.get(), &one, sizeof one);
  }
}

ProbeFailure notRunning() {
  return ProbeError::spawnFailed("Process is not running");
}

// Writes with SIGPIPE blocked for this thread: a child that went away makes the write fail with
// EPIPE instead of ending the application, whatever its signal setting is.
class PipeSignalGuard {
public:
  PipeSignalGuard() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the write is someone else's and must still be pending
    // afterwards, so it is noted here.
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
  }
  ~PipeSignalGuard() {
    // The signal raised by our own failed write has to be consumed while it is still blocked;
    // restoring the mask first would deliver it. The zero time-out keeps sigtimedwait from
    // blocking if there is none.
    if (m_brokenPipe && !m_wasPending) {
      const timespec zero{};
      while (sigtimedwait(&m_pipe, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  }
  PipeSignalGuard(const PipeSignalGuard&) = delete;
  PipeSignalGuard& operator=(const PipeSignalGuard&) = delete;
  void brokenPipe() { m_brokenPipe = true; }

private:
  sigset_t m_pipe{};
  sigset_t m_previous{};
  bool m_wasPending = false;
  bool m_brokenPipe = false;
};

} // namespace

RunnerCore::RunnerCore(ProcessTable& table, std::weak_ptr<LiveRunners::Table> live, bool capturesRawStdout)
    : m_table(table), m_live(std::move(live)), m_capturesRawStdout(capturesRawStdout) {
  m_stopReading.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  m_stopWriting.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

RunnerCore::~RunnerCore() = default;

// Takes no lock, so it must finish before another thread can write, close standard input or start
// the teardown.
void RunnerCore::adopt(pid_t pid,
                       UniqueFd stdinFd,
                       std::optional<StartTime> rootStarted,
                       const LaunchMark& launchMark,
                       std::string mark) {
  m_child.adopt(pid);
  m_stdinFd = std::move(stdinFd);
  m_rootStarted = rootStarted;
  m_launchMark = launchMark;
  m_mark = std::move(mark);
}

// MARK: - Reader threads

void RunnerCore::drain(std::shared_ptr<RunnerCore> core, UniqueFd output, bool isStdout) {
  // The shared pointer held by this thread keeps the core and its eventfds alive until the loop
  // has ended, even if the owner lets go earlier.
  setCurrentThreadName(isStdout ? "torvik.stdout" : "torvik.stderr");
  std::array<char, kReadBufferBytes> buffer{};
  const int fd = output.get();
  std::array<pollfd, 2> watched{pollfd{fd, POLLIN, 0}, pollfd{core->m_stopReading.get(), POLLIN, 0}};
  const auto take = [&](std::string_view chunk) {
    if (isStdout) {
      core->handleStdout(chunk);
    } else {
      core->handleStderr(chunk);
    }
  };
  for (;;) {
    // No time-out: the thread wakes on data, end of file, or the runner's stop.
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if ((watched[0].revents & POLLNVAL) != 0) {
      break;
    }
    // Looked at before the data, as a child that keeps the pipe full would otherwise keep a
    // stopped reader going without end.
    if (watched[1].revents != 0) {
      // Stopped: take what is in the pipe already, without waiting for more.
      for (int reads = 0; reads < kFinalReads; ++reads) {
        pollfd ready{fd, POLLIN, 0};
        // Asks first whether there is anything to read, since a read on an empty pipe that a
        // leftover holds open could block.
        if (::poll(&ready, 1, 0) <= 0 || (ready.revents & (POLLIN | POLLHUP)) == 0) {
          break;
        }
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count <= 0) {
          break;
        }
        take(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
      }
      break;
    }
    if (watched[0].revents == 0) {
      continue;
    }
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    take(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
  }
  if (isStdout) {
    core->stdoutEnded();
  } else {
    core->stderrEnded();
  }
}

// The caller holds m_stateMutex. A reader joins m_pending only when the queue is empty, and
// messages go to waiting readers first, so handing this one over directly keeps the order of
// arrival. With nobody waiting, a full queue loses its oldest message.
void RunnerCore::deliver(std::string message, std::vector<Waiter*>& woken) {
  if (!m_pending.empty()) {
    Waiter* waiter = m_pending.front();
    m_pending.pop_front();
    waiter->message = std::move(message);
    waiter->done = true;
    woken.push_back(waiter);
    return;
  }
  if (m_messageQueue.size() >= ProcessRunner::kMaxQueuedMessages) {
    m_messageQueue.pop_front();
  }
  m_messageQueue.push_back(std::move(message));
}

void RunnerCore::handleStdout(std::string_view chunk) {
  std::vector<Waiter*> woken;
  {
    const std::lock_guard lock(m_stateMutex);
    // The size is checked before the append and the chunk is taken whole, so the capture can pass
    // the limit by a little less than one chunk.
    if (m_capturesRawStdout && m_rawStdout.size() < ProcessRunner::kRawStdoutBytes) {
      m_rawStdout.append(chunk);
    }
    // After a framing failure nothing more can be framed; the bytes are not kept either, so a
    // server that goes on writing cannot grow the buffer.
    if (!m_framingError) {
      m_messageBuffer.append(chunk);
      m_outputWithoutMessage += chunk.size();
      for (;;) {
        auto next = m_messageBuffer.nextMessage();
        if (!next) {
          failFraming(next.error(), woken);
          break;
        }
        if (!next.value()) {
          break;
        }
        // Messages without this text are delivered too, but do not reset the count. If a message
        // ends 20 bytes before the end of the buffer, the count becomes 20, not 0.
        if (next.value()->find("\"jsonrpc\"") != std::string::npos) {
          // What follows the message in the buffer arrived after it.
          m_outputWithoutMessage = m_messageBuffer.size();
        }
        deliver(std::move(*next.value()), woken);
      }
      if (!m_framingError && m_outputWithoutMessage > ProcessRunner::kMaxOutputWithoutMessage) {
        failFraming(ProbeError::protocolError(std::to_string(ProcessRunner::kMaxOutputWithoutMessage >> 20) +
                                              " MiB of output without an MCP message"),
                    woken);
        m_messageBuffer = MCPMessageBuffer();
      }
    }
  }
  // Only the list's emptiness matters here: with the lock released, a reader may already have
  // returned and its Waiter be gone. All are notified because waits with different conditions
  // share the variable.
  if (!woken.empty()) {
    m_stateChanged.notify_all();
  }
}

void RunnerCore::failFraming(ProbeFailure failure, std::vector<Waiter*>& woken) {
  m_framingError = failure;
  if (!m_pending.empty()) {
    Waiter* waiter = m_pending.front();
    m_pending.pop_front();
    waiter->failure = std::move(failure);
    waiter->done = true;
    woken.push_back(waiter);
  }
}

// Fills the head first and sends the rest to the tail. With room for 10 bytes, a chunk of 25 puts
// 10 in the head and 15 in the tail.
void RunnerCore::handleStderr(std::string_view chunk) {
  const std::lock_guard lock(m_stateMutex);
  if (m_stderrData.size() < ProcessRunner::kStderrHeadBytes) {
    const std::size_t room = ProcessRunner::kStderrHeadBytes - m_stderrData.size();
    m_stderrData.append(chunk.substr(0, room));
    chunk.remove_prefix(std::min(room, chunk.size()));
  }
  if (!chunk.empty()) {
    if (m_stderrTailData.empty()) {
      // Room for the most the tail holds before a trim, so it never grows by doubling past it.
      m_stderrTailData.reserve(ProcessRunner::kStderrTailTrimAt + kReadBufferBytes);
    }
    m_stderrTailData.append(chunk);
    if (m_stderrTailData.size() > ProcessRunner::kStderrTailTrimAt) {
      // Keeps the newest kStderrHeadBytes bytes. Trimming waits for kStderrTailTrimAt, so the
      // remaining text is not moved on each chunk.
      m_stderrTailData.erase(0, m_stderrTailData.size() - ProcessRunner::kStderrHeadBytes);
      m_stderrDropped = true;
    }
  }
}

void RunnerCore::stdoutEnded() {
  {
    const std::lock_guard lock(m_stateMutex);
    m_stdoutFinished = true;
  }
  // Also wakes waitForStdoutEnd, whose flag was set just above.
  failPendingReaders();
}

void RunnerCore::stderrEnded() {
  {
    const std::lock_guard lock(m_stateMutex);
    m_stderrFinished = true;
  }
  m_stateChanged.notify_all();
}

void RunnerCore::failPendingReaders() {
  {
    const std::lock_guard lock(m_stateMutex);
    // Later readers fail at once instead of waiting, but messages already queued can still be
    // read, as readMessage looks at the queue first. Calling this again is harmless.
    m_closed = true;
    for (Waiter* waiter : m_pending) {
      waiter->failure = ProbeError::noData();
      waiter->done = true;
    }
    m_pending.clear();
  }
  m_stateChanged.notify_all();
}

void RunnerCore::abandonReaders() {
  wake(m_stopReading);
}

// MARK: - Messages

ProbeOutcome<std::string> RunnerCore::readMessage(Duration timeout, std::stop_token stop) {
  std::unique_lock lock(m_stateMutex);
  if (!m_messageQueue.empty()) {
    std::string message = std::move(m_messageQueue.front());
    m_messageQueue.pop_front();
    return message;
  }
  if (m_framingError) {
    return Unexpected(*m_framingError);
  }
  if (m_closed) {
    return Unexpected(ProbeError::noData());
  }
  if (stop.stop_requested()) {
    return Unexpected(ProbeFailure::cancelled());
  }
  // Lives on this stack while m_pending points to it, so it must be out of that list before the
  // function returns: whoever sets done removes it, and the time-out path erases it.
  Waiter waiter;
  m_pending.push_back(&waiter);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  m_stateChanged.wait_until(lock, stop, deadline, [&waiter] { return waiter.done; });
  // Tested before the stop request, so a message handed over just as the wait was cancelled or
  // timed out is not lost.
  if (waiter.done) {
    if (waiter.message) {
      return std::move(*waiter.message);
    }
    return Unexpected(*waiter.failure);
  }
  // Timed out or cancelled before anything arrived: leave the line of waiting readers.
  std::erase(m_pending, &waiter);
  if (stop.stop_requested()) {
    return Unexpected(ProbeFailure::cancelled());
  }
  return Unexpected(ProbeError::timeout(std::chrono::duration<double>(timeout).count()));
}

std::size_t RunnerCore::waitingReaders() const {
  const std::lock_guard lock(m_stateMutex);
  return m_pending.size();
}

std::optional<ProbeFailure> RunnerCore::write(std::string_view bytes) {
  {
    const std::lock_guard lock(m_stateMutex);
    if (m_didTerminate) {
      return notRunning();
    }
  }
  if (!isRunning()) {
    return notRunning();
  }
  // Held for the whole message, so that two writers cannot mix their bytes when a write is only
  // partly taken.
  const std::lock_guard lock(m_stdinMutex);
  if (!m_stdinFd.valid()) {
    return notRunning();
  }
  PipeSignalGuard guard;
  while (!bytes.empty()) {
    const ssize_t count = ::write(m_stdinFd.get(), bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0 && errno == EAGAIN) {
      // The pipe is full: wait for room, the child's exit, or the teardown.
      std::array<pollfd, 3> watched{pollfd{m_stdinFd.get(), POLLOUT, 0},
                                    pollfd{m_stopWriting.get(), POLLIN, 0},
                                    pollfd{m_child.exitDescriptor(), POLLIN, 0}};
      // Without an exit descriptor only the first two entries are polled, and the third keeps its
      // zero revents for the test below.
      if (::poll(watched.data(), m_child.exitDescriptor() >= 0 ? 3 : 2, -1) < 0 && errno != EINTR) {
        return ProbeFailure::system(std::strerror(errno));
      }
      if (watched[1].revents != 0 || watched[2].revents != 0) {
        return notRunning();
      }
      continue;
    }
    if (count < 0 && errno == EPIPE) {
      guard.brokenPipe();
    }
    // A write that returns 0 sets no errno, so EIO stands in for it.
    return ProbeFailure::system(std::strerror(count < 0 ? errno : EIO));
  }
  return std::nullopt;
}

// MARK: - Output

std::string RunnerCore::stderrString() const {
  const std::lock_guard lock(m_stateMutex);
  return StderrText::joined(m_stderrData, m_stderrTailData, m_stderrDropped);
}

bool RunnerCore::stdoutFinished() const {
  const std::lock_guard lock(m_stateMutex);
  return m_stdoutFinished;
}

bool RunnerCore::waitForStdoutEnd(Duration timeout) {
  std::unique_lock lock(m_stateMutex);
  return m_stateChanged.wait_for(lock, timeout, [this] { return m_stdoutFinished; });
}

std::string RunnerCore::rawStdout() const {
  const std::lock_guard lock(m_stateMutex);
  return m_rawStdout;
}

std::size_t RunnerCore::retainedBytes() const {
  const std::lock_guard lock(m_stateMutex);
  std::size_t bytes =
      m_stderrData.size() + m_stderrTailData.size() + m_rawStdout.size() + m_messageBuffer.size();
  for (const auto& message : m_messageQueue) {
    bytes += message.size();
  }
  return bytes;
}

void RunnerCore::closeStdin() {
  // Must come before the lock: a writer waiting for room holds m_stdinMutex while it polls, and
  // this is what makes it give up and release it.
  wake(m_stopWriting);
  const std::lock_guard lock(m_stdinMutex);
  m_stdinFd.reset();
}

void RunnerCore::leaveRegistry() {
  LiveRunners::leave(m_live, this);
}

} // namespace torvik
