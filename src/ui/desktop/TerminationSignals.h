#pragma once

#include "platform/UniqueFd.h"

#include <QObject>

class QSocketNotifier;

namespace torvik {

/// SIGTERM and SIGINT as a request to quit, delivered on the main thread, so that the
/// application ends the way its Quit does (stopping every child process) instead of dying with
/// its servers left running. The signal handler only writes a byte to a socket that the main
/// loop watches. After the first signal the default action is back, so a second one ends the
/// process at once if quitting hangs. One per process.
class TerminationSignals final : public QObject {
  Q_OBJECT

public:
  explicit TerminationSignals(QObject* parent = nullptr);
  /// Gives both signals their default action again.
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  /// False when the socket could not be made: the signals then keep their default action.
  bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
  /// A termination signal arrived; told once.
  void quitRequested();

private:
  void onReadable();

  UniqueFd m_read;
  UniqueFd m_write;
  QSocketNotifier* m_notifier = nullptr;
};

} // namespace torvik
