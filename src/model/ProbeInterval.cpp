/*
 * Converts between the probe intervals, their slider stops and the seconds read back from storage.
 * Positions are indexes into kAllCases, so reordering that array moves the slider's stops.
 * Fractional drag positions are rounded and clamped before they are looked up.
 */
#include "model/ProbeInterval.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace torvik {

namespace {

// Halves away from zero, clamped to the slider's stops; a position that is not a number is 0.
int clampedStop(double position) {
  // std::clamp passes NaN through, and casting NaN to int is undefined.
  if (std::isnan(position)) {
    return 0;
  }
  // The clamp comes before the cast, so an infinite or huge position still fits an int.
  return static_cast<int>(std::clamp(std::round(position), 0.0, double{ProbeInterval::kLastPosition}));
}

} // namespace

int ProbeInterval::position() const {
  const auto found = std::find(kAllCases.begin(), kAllCases.end(), m_value);
  return static_cast<int>(found - kAllCases.begin());
}

ProbeInterval ProbeInterval::atPosition(int position) {
  return kAllCases[static_cast<std::size_t>(std::clamp(position, 0, kLastPosition))];
}

std::optional<ProbeInterval> ProbeInterval::fromRawValue(int64_t raw) {
  for (Value value : kAllCases) {
    if (value == raw) {
      return ProbeInterval(value);
    }
  }
  return std::nullopt;
}

ProbeInterval ProbeInterval::fromStored(int64_t seconds) {
  if (std::optional<ProbeInterval> exact = fromRawValue(seconds)) {
    return *exact;
  }
  // A stored 0 has already matched manual above, so only negative values return here.
  if (seconds <= 0) {
    return fifteenMinutes;
  }
  // The cases are in rising order, so the first of two equally near ones is the shorter.
  Value best = oneMinute;
  int64_t bestDistance = INT64_MAX;
  for (Value value : kAllCases) {
    // Manual counts as 0 seconds and would win for small values: 20 is nearer to 0 than to 60.
    if (value == manual) {
      continue;
    }
    // seconds is positive, so the difference cannot overflow.
    const int64_t distance = std::abs(seconds - int64_t{value});
    // Strictly less keeps the earlier case on a tie: 180 is 120 away from both 60 and 300 and
    // gives oneMinute.
    if (distance < bestDistance) {
      best = value;
      bestDistance = distance;
    }
  }
  return best;
}

ProbeInterval ProbeInterval::nearest(double sliderPosition) {
  return atPosition(clampedStop(sliderPosition));
}

ProbeInterval ProbeInterval::stepped(ProbeInterval from, double toward) {
  const int current = from.position();
  if (std::isnan(toward)) {
    return from;
  }
  // From stop 2, a drag to 2.3 falls through and moves to 3, while 4.6 jumps straight to 5.
  if (std::abs(toward - current) >= 1) {
    return atPosition(clampedStop(toward));
  }
  if (toward > current) {
    return atPosition(current + 1);
  }
  if (toward < current) {
    return atPosition(current - 1);
  }
  return from;
}

std::vector<double> ProbeInterval::snapFrames(double from, double to, int count) {
  if (count <= 0 || from == to) {
    return {to};
  }
  std::vector<double> frames;
  frames.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i < count; ++i) {
    // From 0 to 4 in two frames, remaining is 0.5 at i = 1, which gives 4 * (1 - 0.125) = 3.5,
    // then the exact 4.
    const double remaining = 1.0 - static_cast<double>(i) / count;
    frames.push_back(from + (to - from) * (1.0 - remaining * remaining * remaining));
  }
  frames.push_back(to);
  return frames;
}

} // namespace torvik
