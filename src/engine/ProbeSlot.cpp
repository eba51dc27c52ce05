/*
 * Hands one slot to one check at a time. A trigger calls awaitFree, installs its task from inside
 * the resume call, and later passes the same handle to finish, which frees the slot and posts
 * serve to the loop if others wait.
 */
#include "engine/ProbeSlot.h"

namespace torvik {

ProbeSlot::ProbeSlot(Loop& loop, OnChange onChange) : m_loop(loop), m_onChange(std::move(onChange)) {}

void ProbeSlot::awaitFree(Resume resume) {
  if (!m_current && m_waiters.empty()) {
    resume(false);
    return;
  }
  m_waiters.push_back(Waiter{std::move(resume)});
}

std::shared_ptr<LoopTask> ProbeSlot::install(bool isFullCycle) {
  m_current = LoopTask::make();
  m_isFullCycle = isFullCycle;
  if (m_onChange) {
    m_onChange();
  }
  return m_current;
}

void ProbeSlot::finish(const std::shared_ptr<LoopTask>& task) {
  // A handle the slot no longer holds is finished alone, so a late finish can't free the slot
  // under a newer check.
  if (task != m_current) {
    task->finish();
    return;
  }
  const bool wasFullCycle = m_isFullCycle;
  m_current.reset();
  m_isFullCycle = false;
  for (auto& waiter : m_waiters) {
    waiter.waitedForFullCycle = waiter.waitedForFullCycle || wasFullCycle;
  }
  if (m_onChange) {
    m_onChange();
  }
  task->finish();
  // Yield to the loop before the next waiter runs, as other work may be waiting too.
  if (!m_waiters.empty() && !m_servePosted) {
    m_servePosted = true;
    m_loop.post([weak = m_guard.weak(), this] {
      if (!weak.expired()) {
        serve();
      }
    });
  }
}

void ProbeSlot::serve() {
  m_servePosted = false;
  while (!m_current && !m_waiters.empty()) {
    Waiter next = std::move(m_waiters.front());
    m_waiters.pop_front();
    next.resume(next.waitedForFullCycle);
  }
}

} // namespace torvik
