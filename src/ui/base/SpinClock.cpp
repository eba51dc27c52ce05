/*
 * Maps a time in seconds to degrees by its remainder within one period, taking the time from the
 * replaceable source or, without one, from the system clock.
 */
#include "ui/base/SpinClock.h"

#include <chrono>
#include <cmath>

namespace torvik {

namespace {

// 2001-01-01T00:00:00Z in seconds since the Unix epoch.
constexpr double kReferenceEpoch = 978307200.0;

} // namespace

SpinClock::SpinClock(QObject* parent) : QObject(parent) {}

double SpinClock::angleAt(double secondsSinceReference, double period) {
  // Written as a negation so that a NaN period returns 0 too.
  if (!(period > 0)) {
    return 0;
  }
  double remainder = std::fmod(secondsSinceReference, period);
  if (remainder < 0) {
    // With period 2, a time of -0.5 leaves -0.5, becomes 1.5 and gives 270 degrees.
    remainder += period; // dates before the reference
  }
  return remainder / period * 360.0;
}

double SpinClock::referenceSeconds() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(sinceEpoch).count() - kReferenceEpoch;
}

qreal SpinClock::angle(qreal period) const {
  return angleAt(m_source ? m_source() : referenceSeconds(), period);
}

} // namespace torvik
