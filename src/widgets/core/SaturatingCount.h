#pragma once

#include <cstdint>
#include <limits>

/// Sums and differences of counts read from a file: they stop at the ends of the range instead
/// of overflowing, so a hostile snapshot cannot make the widgets compute nonsense or worse.
namespace torvik::SaturatingCount {

inline int64_t add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

inline int64_t subtract(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) {
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return difference;
}

} // namespace torvik::SaturatingCount
