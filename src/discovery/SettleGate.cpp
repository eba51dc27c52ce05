/*
 * Turns bursts of events into spaced reports with two one-shot timers and a few flags. An event
 * restarts the settle timer, and when that fires the check callback runs. Its outcome must come
 * back through checked(), because until then m_checking holds back both further checks and
 * reports. A change found stays in m_dirty until nothing is settling, no check is running and the
 * gap since the last report is over.
 */
#include "discovery/SettleGate.h"

#include <utility>

namespace torvik {

SettleGate::SettleGate(Loop& loop,
                       std::chrono::milliseconds settle,
                       std::chrono::milliseconds minimumGap,
                       std::function<void()> check,
                       std::function<void()> report)
    : m_loop(loop), m_settle(settle), m_minimumGap(minimumGap), m_check(std::move(check)),
      m_report(std::move(report)) {}

SettleGate::~SettleGate() {
  for (const auto& timer : {m_settleTimer, m_gapTimer}) {
    if (timer) {
      m_loop.cancel(*timer);
    }
  }
}

void SettleGate::eventArrived() {
  if (m_settleTimer) {
    m_loop.cancel(*m_settleTimer);
  }
  m_settleTimer = m_loop.after(m_settle, [this] {
    m_settleTimer.reset();
    settleTimeUp();
  });
}

void SettleGate::settleTimeUp() {
  if (m_checking) {
    m_checkAgain = true;
    return;
  }
  startCheck();
}

void SettleGate::startCheck() {
  m_checking = true;
  m_check();
}

void SettleGate::checked(bool changed) {
  m_checking = false;
  // A change found here stays due until it is reported, whatever later comparisons find.
  m_dirty = m_dirty || changed;
  // The flag is cleared before the next check starts, so a check that answers from within
  // startCheck does not start another.
  if (std::exchange(m_checkAgain, false)) {
    startCheck();
    return;
  }
  reportIfDue();
}

void SettleGate::reportIfDue() {
  if (m_settleTimer || m_checking || !m_dirty) {
    return; // events still settle, or nothing to say
  }
  const auto now = m_loop.now();
  if (!m_lastReport || now - *m_lastReport >= m_minimumGap) {
    if (m_gapTimer) {
      m_loop.cancel(*std::exchange(m_gapTimer, std::nullopt));
    }
    m_dirty = false;
    m_lastReport = now;
    m_report();
    return;
  }
  if (!m_gapTimer) {
    // Rounded up, so the timer does not fire before the gap is over: with 0.4 ms left it waits 1
    // ms.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*m_lastReport + m_minimumGap - now);
    m_gapTimer = m_loop.after(wait, [this] {
      m_gapTimer.reset();
      reportIfDue();
    });
  }
}

} // namespace torvik
