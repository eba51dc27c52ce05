#pragma once

#include "platform/TerminationPolicy.h"
#include "platform/UniqueFd.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace torvik {

class TerminationWatch;

/// SIGTERM, SIGINT, SIGHUP and SIGQUIT as a request to quit, delivered on the main thread, so that the
/// application ends the way its Quit does (stopping every child process) instead of dying with
/// its servers left running. The signal handler only writes the signal's number to a socket that
/// a thread of its own watches, so a stuck main loop cannot keep the process alive: a second
/// signal, or the first one not taken up by the loop within the grace time, stops the children
/// from that thread and ends the process by the signal. One per process.
class TerminationSignals final : public QObject {
  Q_OBJECT

public:
  explicit TerminationSignals(TerminationPolicy::Clock::duration grace = TerminationPolicy::kGrace,
                              QObject* parent = nullptr);
  /// Stops watching and gives the signals their default action again.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  /// False when the socket or the thread could not be made: the signals then keep their default
  /// action.
  bool isWatching() const;
  /// True once a termination signal arrived, whether or not the main loop took it up: work that
  /// runs before the loop does (a wait at start) asks it to end early. Any thread.
  bool requested() const { return m_requested.load(); }
  /// How the children are stopped when the process must end without its main loop; run on the
  /// watching thread, so it must be safe there. Until one is set, nothing is stopped.
  void setChildStopper(std::function<void()> stopChildren);

Q_SIGNALS:
  /// A termination signal arrived and the main loop took it up; told once.
  void quitRequested();

private:
  /// Stops the children and ends the process by that signal; never returns.
  [[noreturn]] void endNow(int signalNumber);

  UniqueFd m_write;
  std::atomic<bool> m_requested{false};
  std::mutex m_stopperMutex;
  std::function<void()> m_stopChildren;
  std::unique_ptr<TerminationWatch> m_watch;
};

} // namespace torvik
