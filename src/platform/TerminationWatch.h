#pragma once

#include "platform/TerminationPolicy.h"
#include "platform/UniqueFd.h"

#include <functional>
#include <mutex>
#include <thread>

namespace torvik {

/// The thread that acts on termination signals, whatever the main loop is doing. A signal handler
/// writes each signal's number as one byte to a descriptor; this thread reads them and follows
/// `TerminationPolicy`: the first signal is handed on as a quit request, a second one, or the
/// first left unanswered for the grace time, stops at once from here.
class TerminationWatch {
public:
  struct Actions {
    /// The first signal: hand the request to the main loop, which calls `acknowledge` once it
    /// takes it up. Told on the watch's thread.
    std::function<void(int signalNumber)> requestQuit;
    /// Stop the children and end the process, without the main loop. Told on the watch's thread,
    /// at most once; the signal is the one that asked for it (the first, when time ran out).
    std::function<void(int signalNumber)> stop;
  };

  /// Starts the thread over the read end of the handler's descriptor.
  TerminationWatch(UniqueFd signals,
                   Actions actions,
                   TerminationPolicy::Clock::duration grace = TerminationPolicy::kGrace);
  /// Stops and joins the thread.
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  /// False when the thread could not be started: no signal is acted on.
  bool isWatching() const { return m_thread.joinable(); }
  /// The main loop took up the quit request. Any thread.
  void acknowledge();

private:
  void run();
  /// Acts on every signal that arrived; false once the write end is closed.
  bool readSignals();
  void signalArrived(int signalNumber);
  void act(TerminationPolicy::Step step, int signalNumber);

  UniqueFd m_signals;
  UniqueFd m_stop;
  Actions m_actions;
  std::mutex m_mutex;
  TerminationPolicy m_policy;
  int m_firstSignal = 0;
  std::thread m_thread; ///< last: started once everything above exists
};

} // namespace torvik
