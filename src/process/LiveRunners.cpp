#include "process/LiveRunners.h"

#include "platform/ScopeGuard.h"
#include "platform/ThreadName.h"
#include "process/AdoptedChildren.h"
#include "process/BootTicks.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessTree.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace torvik {

namespace {

// How long an ending waits for a teardown that another thread runs. Only a teardown stuck for
// good takes that long; the ending then goes on without it.
constexpr auto kOtherTeardownWait = std::chrono::seconds(20);
// How often the orphans taken in are looked at while children run, for the record.
constexpr auto kStrayLook = std::chrono::milliseconds(500);

bool sameMembers(std::vector<TreeMember> first, std::vector<TreeMember> second) {
  const auto byPid = [](const TreeMember& a, const TreeMember& b) { return a.pid < b.pid; };
  std::sort(first.begin(), first.end(), byPid);
  std::sort(second.begin(), second.end(), byPid);
  return first == second;
}

} // namespace

/// The registry's table: the children by address, held weakly, with how the record names them,
/// and the orphans of their trees that came back to this process.
struct LiveRunners::Table : std::enable_shared_from_this<LiveRunners::Table> {
  struct Entry {
    std::weak_ptr<LiveChild> child;
    ChildRecord::Child recorded;
  };

  std::mutex mutex;
  std::condition_variable admissionsDone;
  std::condition_variable changed; ///< the children or the admissions changed, or it closed
  std::unordered_map<const LiveChild*, Entry> children;
  std::size_t admitted = 0; ///< admissions held now
  bool closed = false;      ///< the teardown has begun: no more admissions
  /// Children the teardown took out of the registry, recorded until they are gone.
  std::vector<ChildRecord::Child> stopping;
  /// The orphans from children's trees taken in (`AdoptedChildren::fromServers`), as last looked
  /// at: recorded, since one that dropped its child's mark can be found by nothing else.
  std::vector<TreeMember> strays;
  bool watching = false; ///< the thread that looks at them while children run is running
  std::optional<std::filesystem::path> recordFile;
  std::optional<ChildMarker::Instance> recordParent; ///< this process, as the record names it
  std::string boot;

  std::timed_mutex teardown;
  std::atomic<std::thread::id> tearingDownOn{}; ///< the thread in the teardown, if any

  /// No child runs and none is being launched: the orphans taken in serve nothing any more, and
  /// none of them can be a running child's daemon, which may have dropped its mark.
  bool idle() const { return children.empty() && admitted == 0; }

  /// Writes the record of the registered children, those being stopped and the strays; the mutex
  /// is held.
  void writeRecord() {
    if (!recordFile || !recordParent) {
      return;
    }
    ChildRecord record{boot, *recordParent, stopping, strays};
    for (const auto& [key, entry] : children) {
      record.children.push_back(entry.recorded);
    }
    // A record that cannot be written leaves the next start less to end, nothing worse.
    static_cast<void>(record.write(*recordFile));
  }

  /// Starts the thread that keeps the strays recorded while children run, where there is a
  /// record; the mutex is held.
  void watchStrays() {
    if (!recordFile || watching || closed) {
      return;
    }
    try {
      std::thread(&Table::lookForStrays, shared_from_this()).detach();
      watching = true;
    } catch (const std::system_error&) {
      // No thread now: the next child tries again; the idle times and the teardown still end them.
    }
  }

  /// Ends the strays once the registry is idle, outside any teardown (which ends them itself). The
  /// lock is held, and let go while they are killed.
  void endStraysWhenIdle(std::unique_lock<std::mutex>& lock) {
    changed.notify_all();
    if (closed || !idle()) {
      return;
    }
    // Looked at under the lock: an admission asked for meanwhile waits, so nothing of its child's
    // is among them. They are ended outside it, and nothing a later child starts is in their trees.
    ProcProcessTable processes;
    auto doomed = AdoptedChildren::fromServers(processes);
    if (doomed.empty() && strays.empty()) {
      return;
    }
    strays = doomed;
    writeRecord();
    lock.unlock();
    ProcessTree::killTrees(doomed, processes);
    lock.lock();
    forgetWhatIsGone(processes);
  }

  /// Keeps in the record only the strays and stopped children still alive; the mutex is held.
  void forgetWhatIsGone(const ProcessTable& processes) {
    std::erase_if(strays, [&processes](const TreeMember& stray) { return !processes.isSame(stray); });
    std::erase_if(stopping,
                  [&processes](const ChildRecord::Child& child) { return !processes.isSame(child.process); });
    writeRecord();
  }

private:
  // While children run, keeps the record's strays as they come and go: a daemon that dropped its
  // child's mark comes back to this process when its parent ends, which nothing else tells.
  static void lookForStrays(const std::shared_ptr<Table>& table) {
    setCurrentThreadName("torvik.orphans");
    std::unique_lock lock(table->mutex);
    for (;;) {
      const auto over = [&table] { return table->closed || table->idle(); };
      table->changed.wait_for(lock, kStrayLook, over);
      if (over()) {
        table->watching = false;
        return;
      }
      lock.unlock();
      const ProcProcessTable processes;
      auto found = AdoptedChildren::fromServers(processes);
      lock.lock();
      // Once the teardown has begun, the record of the strays is its own.
      if (!table->closed && !sameMembers(found, table->strays)) {
        table->strays = std::move(found);
        table->writeRecord();
      }
    }
  }
};

LiveRunners::Admission::~Admission() {
  if (m_table) {
    std::unique_lock lock(m_table->mutex);
    --m_table->admitted;
    m_table->admissionsDone.notify_all();
    // A launch that failed may have been the last thing keeping the strays from their end.
    m_table->endStraysWhenIdle(lock);
  }
}

void LiveRunners::Admission::keep(const std::shared_ptr<LiveChild>& child,
                                  const ChildRecord::Child& recorded) {
  if (!m_table) {
    return;
  }
  const std::lock_guard lock(m_table->mutex);
  m_table->children[child.get()] = Table::Entry{child, recorded};
  m_table->writeRecord();
  --m_table->admitted;
  m_table->admissionsDone.notify_all();
  m_table->watchStrays();
  m_table.reset();
}

LiveRunners::LiveRunners(std::optional<std::filesystem::path> recordFile)
    : m_table(std::make_shared<Table>()) {
  if (recordFile) {
    m_table->recordFile = std::move(recordFile);
    m_table->recordParent = ChildMarker::self();
    m_table->boot = BootTicks::bootId().value_or("");
  }
}

LiveRunners::~LiveRunners() {
  stopAll();
}

std::optional<LiveRunners::Admission> LiveRunners::admit() {
  const std::lock_guard lock(m_table->mutex);
  if (m_table->closed) {
    return std::nullopt;
  }
  ++m_table->admitted;
  return Admission(m_table);
}

void LiveRunners::leave(const std::weak_ptr<Table>& table, const LiveChild* child) {
  if (const auto live = table.lock()) {
    std::unique_lock lock(live->mutex);
    if (live->children.erase(child) != 0) {
      live->writeRecord();
      live->endStraysWhenIdle(lock);
    }
  }
}

namespace {

void stopEvery(LiveRunners::Table& table) {
  // A teardown that ends in a stop from this same thread (an exit handler) has nothing to wait for.
  if (table.tearingDownOn.load() == std::this_thread::get_id()) {
    return;
  }
  std::unique_lock teardown(table.teardown, std::defer_lock);
  if (!teardown.try_lock_for(kOtherTeardownWait)) {
    return;
  }
  table.tearingDownOn = std::this_thread::get_id();
  const ScopeGuard done([&table] { table.tearingDownOn = std::thread::id(); });

  std::vector<std::shared_ptr<LiveChild>> children;
  {
    std::unique_lock lock(table.mutex);
    table.closed = true;
    // A child being launched now is registered in a moment, and stopped with the others.
    table.admissionsDone.wait(lock, [&table] { return table.admitted == 0; });
    for (auto& [key, entry] : table.children) {
      table.stopping.push_back(entry.recorded);
      if (auto child = entry.child.lock()) {
        children.push_back(std::move(child));
      }
    }
    table.children.clear();
    table.changed.notify_all();
  }
  // Killing happens outside the lock: a child leaving the registry takes the same lock.
  for (const auto& child : children) {
    child->forceKill();
  }
  // What a child's own teardown can no longer reach: a daemon that came back to this process
  // after its child was done, or while the child was being torn down elsewhere, and every one
  // that dropped its child's mark.
  ProcProcessTable processes;
  auto doomed = AdoptedChildren::fromServers(processes);
  {
    const std::lock_guard lock(table.mutex);
    table.strays = doomed;
    table.writeRecord();
  }
  ProcessTree::killTrees(doomed, processes);
  // The record keeps what is still alive, for the next start, should this process be ended now.
  const std::lock_guard lock(table.mutex);
  table.forgetWhatIsGone(processes);
}

} // namespace

void LiveRunners::stopAll() {
  stopEvery(*m_table);
}

std::function<void()> LiveRunners::stopper() const {
  return [table = m_table] { stopEvery(*table); };
}

std::size_t LiveRunners::count() const {
  const std::lock_guard lock(m_table->mutex);
  return m_table->children.size();
}

} // namespace torvik
