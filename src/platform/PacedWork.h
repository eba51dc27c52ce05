#pragma once

#include "platform/Loop.h"
#include "platform/RunThenPost.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace torvik {

/// Runs its work on a later turn of the loop, however often it is asked for before then, and
/// leaves at least `gap` between the end of one run and the start of the next, and at least
/// `costFactor` times as long as the last run took: a stream of changes costs one run per gap,
/// whatever the number of changes, and work that grows costly takes no more than its share of
/// the loop. A run's cost counts until the loop has done what the run posted to it (observers
/// that draw on the next turn), not only the call itself. The first ask after a quiet while runs
/// on the next turn. Work still waiting when this object is gone is dropped. Main thread only.
class PacedWork {
public:
  /// The loop must outlive this object.
  PacedWork(Loop& loop, std::chrono::milliseconds gap, std::function<void()> work, int costFactor = 0)
      : m_loop(loop), m_gap(gap), m_costFactor(costFactor), m_work(std::move(work)) {}
  ~PacedWork() { cancel(); }
  PacedWork(const PacedWork&) = delete;
  PacedWork& operator=(const PacedWork&) = delete;

  void schedule() {
    if (m_pending) {
      return;
    }
    m_pending = true;
    // Asked for while a run is under way, it is armed once the run's cost is known, so the rest
    // counts from there.
    if (!m_running && !m_measuring) {
      arm();
    }
  }

  /// Runs the work now when it waits; nothing otherwise.
  void flush() {
    if (!m_pending || m_running) {
      return;
    }
    disarm();
    m_measuring = false; // the run being measured gives its rest to this one
    runNow();
  }

  /// Drops the waiting work.
  void cancel() {
    disarm();
    m_pending = false;
  }

  bool isPending() const { return m_pending; }

private:
  void arm() {
    const auto wait = m_lastEnd ? *m_lastEnd + m_rest - m_loop.now() : Loop::Clock::duration::zero();
    auto run = [this, weak = m_owner.weak(), armed = ++m_armed] {
      // A turn of an earlier arming (since cancelled or flushed) does nothing.
      if (!weak.expired() && armed == m_armed) {
        m_timer.reset();
        ++m_armed;
        runNow();
      }
    };
    if (wait <= Loop::Clock::duration::zero()) {
      m_loop.post(std::move(run));
    } else {
      // Rounded up: the loop's timers count whole milliseconds and must not cut the gap short.
      m_timer = m_loop.after(std::chrono::ceil<std::chrono::milliseconds>(wait), std::move(run));
    }
  }

  void disarm() {
    ++m_armed;
    if (m_timer) {
      m_loop.cancel(*m_timer);
      m_timer.reset();
    }
  }

  void runNow() {
    m_pending = false;
    m_running = true;
    const auto start = m_loop.now();
    m_work();
    m_running = false;
    m_measuring = true;
    // Behind what the work posted: the run has cost the loop what lies between its start and then.
    m_loop.post([this, weak = m_owner.weak(), measured = ++m_runs, start] {
      if (weak.expired() || measured != m_runs || !m_measuring) {
        return; // a later run took over
      }
      m_measuring = false;
      m_lastEnd = m_loop.now();
      m_rest = std::max<Loop::Clock::duration>(m_gap, (*m_lastEnd - start) * m_costFactor);
      if (m_pending) {
        arm();
      }
    });
  }

  Loop& m_loop;
  const std::chrono::milliseconds m_gap;
  const int m_costFactor;
  Loop::Clock::duration m_rest{m_gap}; ///< between the last run's end and the next run
  std::function<void()> m_work;
  bool m_pending = false;
  bool m_running = false;
  bool m_measuring = false; ///< a run has ended; the loop still works through what it posted
  uint64_t m_runs = 0;      ///< counts runs; only the latest one's measure counts
  std::optional<Loop::TimerId> m_timer;
  uint64_t m_armed = 0; ///< counts armings; only the latest one's turn runs the work
  std::optional<Loop::Clock::time_point> m_lastEnd;
  OwnerGuard m_owner; ///< last: a turn posted for a gone object is dropped
};

} // namespace torvik
