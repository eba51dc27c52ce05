#pragma once

#include <utility>

namespace torvik {

/// Runs a clean-up action when the scope ends, unless dismissed first.
template <class F> class ScopeGuard {
public:
  explicit ScopeGuard(F action) : m_action(std::move(action)) {}
  ~ScopeGuard() {
    if (m_armed) {
      m_action();
    }
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  /// Keeps the action from running: the work it would undo has succeeded.
  void dismiss() { m_armed = false; }

private:
  F m_action;
  bool m_armed = true;
};

} // namespace torvik
