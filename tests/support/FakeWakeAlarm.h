#pragma once

#include "platform/WakeAlarm.h"

#include <functional>
#include <optional>

namespace torvik::test {

/// A wake alarm the test rings itself, standing in for the kernel waking the loop at the moment
/// or at the resume that passed it.
class FakeWakeAlarm final : public WakeAlarm {
public:
  std::optional<MonotonicClock::Duration> moment;
  int cancels = 0;

  void wakeAt(MonotonicClock::Duration at, std::function<void()> wake) override {
    moment = at;
    m_wake = std::move(wake);
  }
  void cancel() override {
    ++cancels;
    moment.reset();
    m_wake = nullptr;
  }
  /// The wake of the current moment, if one is set.
  void ring() {
    if (m_wake) {
      auto wake = m_wake;
      wake();
    }
  }

private:
  std::function<void()> m_wake;
};

} // namespace torvik::test
