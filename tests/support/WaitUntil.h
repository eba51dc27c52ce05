#pragma once

#include <chrono>
#include <thread>
#include <utility>

namespace torvik::test {

/// Generous: only a failing test waits this long.
inline constexpr std::chrono::seconds kPatience{10};

/// Checks the condition until it holds or the time is up; true when it held. For conditions that
/// nothing signals (another process's state, a file another process writes), never as a pause.
template <class Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds limit = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

} // namespace torvik::test
