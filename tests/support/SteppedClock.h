#pragma once

#include "platform/MonotonicClock.h"

#include <atomic>
#include <cstddef>

namespace torvik::test {

/// Deadlines that run out only when the test says so. It counts how often it was asked, each count
/// taken after the time it gave, so a count the test sees belongs to a time read before its next step.
class SteppedClock final : public MonotonicClock {
public:
  Duration now() const override {
    const Duration time(m_now.load());
    ++m_asked;
    return time;
  }
  void step(Duration by) { m_now += by.count(); }
  std::size_t asked() const { return m_asked.load(); }

private:
  std::atomic<Duration::rep> m_now{0};
  mutable std::atomic<std::size_t> m_asked{0};
};

} // namespace torvik::test
