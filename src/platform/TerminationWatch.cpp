/*
 * Runs a thread that turns bytes from a signal descriptor into quit or stop actions. It polls that
 * descriptor together with an eventfd that ends the thread, and takes its timeout from the
 * policy's deadline. One mutex guards the policy and the first signal's number, since
 * acknowledge() may come from another thread. Actions are called with the mutex released, so they
 * may call acknowledge() themselves.
 */
#include "platform/TerminationWatch.h"

#include "platform/ThreadName.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace torvik {

namespace {

using Clock = TerminationPolicy::Clock;

/// Milliseconds until `deadline`, rounded up so that the wait never ends before it; -1 for none.
int pollTimeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) {
    return -1;
  }
  // With 1.2 ms left this gives 2. A deadline already past is raised to 0, because poll() takes a
  // negative timeout as no limit.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
}

} // namespace

TerminationWatch::TerminationWatch(UniqueFd signals, Actions actions, Clock::duration grace)
    : m_signals(std::move(signals)), m_stop(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_actions(std::move(actions)), m_policy(grace) {
  // The thread drains every byte that is there, so its reads must not wait for more.
  if (m_signals.valid()) {
    ::fcntl(m_signals.get(), F_SETFL, ::fcntl(m_signals.get(), F_GETFL) | O_NONBLOCK);
  }
  if (m_signals.valid() && m_stop.valid()) {
    m_thread = std::thread([this] { run(); });
  }
}

TerminationWatch::~TerminationWatch() {
  if (m_thread.joinable()) {
    const uint64_t one = 1;
    // Nothing reads the eventfd, so it stays readable and the thread sees the stop even if it was
    // busy when this was written.
    while (::write(m_stop.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    m_thread.join();
  }
}

void TerminationWatch::acknowledge() {
  const std::lock_guard lock(m_mutex);
  m_policy.acknowledged();
}

// EAGAIN is the normal end, with everything read. End of file and other read errors give false,
// after which run() no longer polls the descriptor.
bool TerminationWatch::readSignals() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t count = ::read(m_signals.get(), bytes, sizeof bytes);
    if (count > 0) {
      for (ssize_t i = 0; i < count; ++i) {
        signalArrived(bytes[i]);
      }
    } else if (count == 0) {
      return false;
    } else if (errno != EINTR) {
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }
}

void TerminationWatch::signalArrived(int signalNumber) {
  TerminationPolicy::Step step;
  {
    const std::lock_guard lock(m_mutex);
    step = m_policy.signalArrived(Clock::now());
    // Kept for the stop on timeout, which has no signal of its own to report.
    if (m_firstSignal == 0) {
      m_firstSignal = signalNumber;
    }
  }
  act(step, signalNumber);
}

void TerminationWatch::act(TerminationPolicy::Step step, int signalNumber) {
  switch (step) {
  case TerminationPolicy::Step::none:
    break;
  case TerminationPolicy::Step::requestQuit:
    if (m_actions.requestQuit) {
      m_actions.requestQuit(signalNumber);
    }
    break;
  case TerminationPolicy::Step::stopNow:
    if (m_actions.stop) {
      m_actions.stop(signalNumber);
    }
    break;
  }
}

void TerminationWatch::run() {
  setCurrentThreadName("torvik-signals");
  pollfd fds[2] = {{m_signals.get(), POLLIN, 0}, {m_stop.get(), POLLIN, 0}};
  for (;;) {
    int timeout = -1;
    {
      const std::lock_guard lock(m_mutex);
      // acknowledge() does not wake the poll: the old timeout runs out, timePassed() gives no
      // step, and the next round waits without a limit.
      timeout = pollTimeout(m_policy.deadline());
    }
    if (::poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    if (fds[1].revents != 0) {
      return;
    }
    // With the write end gone no signal can come any more; the grace time may still run out.
    if (fds[0].revents != 0 && !readSignals()) {
      // poll() skips negative descriptors; left in place, the closed pipe would make each call
      // return at once.
      fds[0].fd = -1;
    }
    TerminationPolicy::Step step;
    int first = 0;
    {
      const std::lock_guard lock(m_mutex);
      step = m_policy.timePassed(Clock::now());
      first = m_firstSignal;
    }
    act(step, first);
  }
}

} // namespace torvik
