#pragma once

#include "platform/Loop.h"
#include "platform/RunThenPost.h"

#include <functional>
#include <utility>

namespace torvik {

/// Runs its work once, on a later turn of the loop, however often it is asked for before then:
/// a drawing that many changes in one turn ask for is made once. Work still posted when this
/// object is gone is dropped. Main thread only.
class OncePerTurn {
public:
  /// The loop must outlive this object.
  OncePerTurn(Loop& loop, std::function<void()> work) : m_loop(loop), m_work(std::move(work)) {}

  void schedule() {
    if (m_pending) {
      return;
    }
    m_pending = true;
    m_loop.post([this, weak = m_owner.weak()] {
      if (!weak.expired()) {
        m_pending = false;
        m_work();
      }
    });
  }

  bool isPending() const { return m_pending; }

private:
  Loop& m_loop;
  std::function<void()> m_work;
  bool m_pending = false;
  OwnerGuard m_owner; ///< last: a turn posted for a gone object is dropped
};

} // namespace torvik
