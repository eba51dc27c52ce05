#pragma once

#include "platform/Loop.h"

#include <chrono>
#include <functional>
#include <optional>

namespace torvik {

/// When the config watcher compares files and when it reports a change. A burst of events is
/// left to settle: only once no event has come for `settle` are the files compared, and a
/// change found then is reported at most once per `minimumGap`; a change that waits for the gap
/// is never lost to later events. Time and timers come from the loop; everything runs on the
/// loop's thread.
class SettleGate {
public:
  /// `check` starts a comparison of the files, whose outcome comes back through `checked`;
  /// `report` tells that something changed. Both run on the loop's thread.
  SettleGate(Loop& loop,
             std::chrono::milliseconds settle,
             std::chrono::milliseconds minimumGap,
             std::function<void()> check,
             std::function<void()> report);
  /// Cancels the timers that have not fired.
  ~SettleGate();
  SettleGate(const SettleGate&) = delete;
  SettleGate& operator=(const SettleGate&) = delete;

  /// An event that may concern a watched file: the settle time starts again.
  void eventArrived();
  /// The outcome of the comparison `check` started.
  void checked(bool changed);

private:
  void settleTimeUp();
  void startCheck();
  void reportIfDue();

  Loop& m_loop;
  const std::chrono::milliseconds m_settle;
  const std::chrono::milliseconds m_minimumGap;
  const std::function<void()> m_check;
  const std::function<void()> m_report;

  std::optional<Loop::TimerId> m_settleTimer;
  std::optional<Loop::TimerId> m_gapTimer;
  bool m_checking = false;
  /// The settle time ran out again while a comparison was under way: it may have missed events.
  bool m_checkAgain = false;
  /// A change was found and not yet reported.
  bool m_dirty = false;
  std::optional<Loop::Clock::time_point> m_lastReport;
};

} // namespace torvik
