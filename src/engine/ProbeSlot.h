#pragma once

#include "platform/Loop.h"
#include "platform/LoopTask.h"
#include "platform/RunThenPost.h"

#include <deque>
#include <functional>
#include <memory>

namespace torvik {

/// The engine's single check slot: at most one check runs at a time, and every trigger waits
/// for the slot to be free before it installs its own. Waiters are served in the order they
/// came; each learns whether a full cycle ran while it waited (a timer tick then skips its own).
/// A waiter is resumed with the slot free and installs its task before it returns, so no other
/// trigger can slip in between the check and the installation. Main thread only.
class ProbeSlot {
public:
  /// Told when the running task or its kind changes.
  using OnChange = std::function<void()>;
  /// Resumes a waiter; the argument is true when it waited for a full cycle.
  using Resume = std::function<void(bool waitedForFullCycle)>;

  ProbeSlot(Loop& loop, OnChange onChange);
  ProbeSlot(const ProbeSlot&) = delete;
  ProbeSlot& operator=(const ProbeSlot&) = delete;

  /// Waits until the slot is free and the earlier waiters have been served. Runs `resume` at
  /// once (with false) when nothing runs and nobody waits, else later from the loop.
  void awaitFree(Resume resume);

  /// Installs a new task in the free slot and returns its handle.
  std::shared_ptr<LoopTask> install(bool isFullCycle);

  /// Ends the task: it finishes, and the slot is freed only if it still holds this task. The
  /// waiters are then served from the loop.
  void finish(const std::shared_ptr<LoopTask>& task);

  /// The running check; null when the slot is free.
  const std::shared_ptr<LoopTask>& current() const { return m_current; }
  /// True while the running check is a reload-then-probe cycle.
  bool isFullCycle() const { return m_isFullCycle; }
  /// Number of triggers waiting.
  std::size_t waiting() const { return m_waiters.size(); }

private:
  struct Waiter {
    Resume resume;
    bool waitedForFullCycle = false;
  };

  void serve();

  Loop& m_loop;
  OnChange m_onChange;
  std::shared_ptr<LoopTask> m_current;
  bool m_isFullCycle = false;
  std::deque<Waiter> m_waiters;
  bool m_servePosted = false;
  OwnerGuard m_guard; // last: drops posted serves once the slot is gone
};

} // namespace torvik
