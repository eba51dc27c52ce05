#include "process/LiveRunners.h"

#include "platform/ScopeGuard.h"
#include "process/AdoptedChildren.h"
#include "process/BootTicks.h"
#include "process/ProcProcessTable.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace torvik {

namespace {

// How long an ending waits for a teardown that another thread runs. Only a teardown stuck for
// good takes that long; the ending then goes on without it.
constexpr auto kOtherTeardownWait = std::chrono::seconds(20);

} // namespace

/// The registry's table: the children by address, held weakly, with how the record names them.
struct LiveRunners::Table {
  struct Entry {
    std::weak_ptr<LiveChild> child;
    ChildRecord::Child recorded;
  };

  std::mutex mutex;
  std::condition_variable admissionsDone;
  std::unordered_map<const LiveChild*, Entry> children;
  std::size_t admitted = 0; ///< admissions held now
  bool closed = false;      ///< the teardown has begun: no more admissions
  /// Children the teardown took out of the registry, recorded until they are gone.
  std::vector<ChildRecord::Child> stopping;
  std::optional<std::filesystem::path> recordFile;
  std::optional<ChildMarker::Instance> recordParent; ///< this process, as the record names it
  std::string boot;

  std::timed_mutex teardown;
  std::atomic<std::thread::id> tearingDownOn{}; ///< the thread in the teardown, if any

  /// Writes the record of the registered children and those being stopped; the mutex is held.
  void writeRecord() {
    if (!recordFile || !recordParent) {
      return;
    }
    ChildRecord record{boot, *recordParent, stopping, {}};
    for (const auto& [key, entry] : children) {
      record.children.push_back(entry.recorded);
    }
    // A record that cannot be written leaves the next start less to end, nothing worse.
    static_cast<void>(record.write(*recordFile));
  }
};

LiveRunners::Admission::~Admission() {
  if (m_table) {
    const std::lock_guard lock(m_table->mutex);
    --m_table->admitted;
    m_table->admissionsDone.notify_all();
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
    const std::lock_guard lock(live->mutex);
    if (live->children.erase(child) != 0) {
      live->writeRecord();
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
  }
  // Killing happens outside the lock: a child leaving the registry takes the same lock.
  for (const auto& child : children) {
    child->forceKill();
  }
  // What a runner's own teardown can no longer reach: a daemon that came back to this process
  // after its runner was done, or while the runner was being torn down elsewhere.
  ProcProcessTable processes;
  AdoptedChildren::endMarkedBySelf(processes);
  // The record keeps what is still alive, for the next start, should this process be ended now.
  const std::lock_guard lock(table.mutex);
  std::erase_if(table.stopping,
                [&processes](const ChildRecord::Child& child) { return !processes.isSame(child.process); });
  table.writeRecord();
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
