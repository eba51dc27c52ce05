/*
 * Decides what a termination signal leads to, moving only forward from idle to requested to
 * stopped; a deadline exists only while the first request is unanswered.
 */
#include "platform/TerminationPolicy.h"

namespace torvik {

TerminationPolicy::Step TerminationPolicy::signalArrived(Clock::time_point now) {
  if (m_stopped) {
    return Step::none;
  }
  if (m_requested) {
    m_stopped = true;
    m_deadline.reset();
    return Step::stopNow;
  }
  m_requested = true;
  m_deadline = now + m_grace;
  return Step::requestQuit;
}

void TerminationPolicy::acknowledged() {
  m_deadline.reset();
}

TerminationPolicy::Step TerminationPolicy::timePassed(Clock::time_point now) {
  // A time equal to the deadline already counts as run out.
  if (m_stopped || !m_deadline || now < *m_deadline) {
    return Step::none;
  }
  m_stopped = true;
  m_deadline.reset();
  return Step::stopNow;
}

} // namespace torvik
