#include "process/LiveRunners.h"

#include "platform/ThreadName.h"
#include "process/AdoptedChildren.h"
#include "process/ProcProcessTable.h"
#include "process/ProcessTree.h"
#include "process/RunnerCore.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace torvik {

namespace {

// How often the orphans are looked at while servers run, for the record.
constexpr auto kStrayLook = std::chrono::milliseconds(500);

bool sameMembers(std::vector<TreeMember> first, std::vector<TreeMember> second) {
  const auto byPid = [](const TreeMember& a, const TreeMember& b) { return a.pid < b.pid; };
  std::sort(first.begin(), first.end(), byPid);
  std::sort(second.begin(), second.end(), byPid);
  return first == second;
}

// While servers run, keeps the record's strays as they come and go: a daemon that dropped its
// server's mark comes back to this process when its parent ends, which nothing else tells.
void watchStrays(const std::shared_ptr<LiveRunners::Table>& table) {
  setCurrentThreadName("torvik.orphans");
  std::unique_lock lock(table->mutex);
  for (;;) {
    const auto idle = [&table] { return table->runners.empty() && table->launching == 0; };
    table->changed.wait_for(lock, kStrayLook, idle);
    if (idle()) {
      table->watching = false;
      return;
    }
    lock.unlock();
    const ProcProcessTable processes;
    auto found = AdoptedChildren::fromServers(processes);
    lock.lock();
    if (!sameMembers(found, table->strays)) {
      table->strays = std::move(found);
      table->writeRecord();
    }
  }
}

} // namespace

void LiveRunners::Table::add(const std::shared_ptr<RunnerCore>& core) {
  const std::lock_guard lock(mutex);
  runners[core.get()] = Entry{core, core->root()};
  writeRecord();
  if (recordFile && !watching) {
    try {
      std::thread(watchStrays, shared_from_this()).detach();
      watching = true;
    } catch (const std::system_error&) {
      // No thread now: the next runner tries again; the quit and idle times still end the strays.
    }
  }
}

void LiveRunners::Table::remove(const RunnerCore* core) {
  std::unique_lock lock(mutex);
  if (runners.erase(core) != 0) {
    writeRecord();
    endStraysWhenIdle(lock);
  }
}

void LiveRunners::Table::beginLaunch() {
  const std::lock_guard lock(mutex);
  ++launching;
}

void LiveRunners::Table::endLaunch() {
  std::unique_lock lock(mutex);
  --launching;
  endStraysWhenIdle(lock);
}

void LiveRunners::Table::endStraysWhenIdle(std::unique_lock<std::mutex>& lock) {
  if (!runners.empty() || launching != 0) {
    return;
  }
  changed.notify_all();
  // Looked at under the lock: a launch that begins meanwhile waits, so nothing of its server's is
  // among them. They are ended outside it, and nothing a later launch starts is in their trees.
  const ProcProcessTable processes;
  auto doomed = AdoptedChildren::fromServers(processes);
  if (doomed.empty() && strays.empty()) {
    return;
  }
  strays = doomed;
  writeRecord();
  lock.unlock();
  endStrays(std::move(doomed));
  lock.lock();
}

void LiveRunners::Table::endStrays(std::vector<TreeMember> doomed) {
  ProcProcessTable processes;
  ProcessTree::killTrees(doomed, processes);
  const std::lock_guard lock(mutex);
  // Only what is really gone leaves the record; the watcher may have looked again meanwhile.
  std::erase_if(strays, [&processes](const TreeMember& stray) { return !processes.isSame(stray); });
  writeRecord();
}

void LiveRunners::Table::writeRecord() {
  if (!recordFile || !recordParent) {
    return;
  }
  ChildRecord record{*recordParent, {}, strays};
  for (const auto& [key, entry] : runners) {
    record.children.push_back(entry.root);
  }
  // A record that cannot be written leaves the next start less to end, nothing worse.
  static_cast<void>(record.write(*recordFile));
}

LiveRunners::LiveRunners(std::optional<std::filesystem::path> recordFile)
    : m_table(std::make_shared<Table>()) {
  if (recordFile) {
    m_table->recordFile = std::move(recordFile);
    m_table->recordParent = ChildMarker::self();
  }
}

LiveRunners::~LiveRunners() {
  stopAll();
}

namespace {

void stopEvery(LiveRunners::Table& table) {
  std::vector<std::weak_ptr<RunnerCore>> runners;
  {
    const std::lock_guard lock(table.mutex);
    for (auto& [key, entry] : table.runners) {
      runners.push_back(std::move(entry.runner));
    }
    table.runners.clear();
    table.writeRecord();
  }
  table.changed.notify_all();
  // Killing happens outside the lock: a runner leaving the registry takes the same lock.
  for (const auto& weak : runners) {
    if (const auto runner = weak.lock()) {
      runner->forceKill();
    }
  }
  // What a runner's own teardown can no longer reach: a daemon that came back to this process
  // after its runner was done, or while the runner was being torn down elsewhere, and every one
  // that dropped its server's mark.
  const ProcProcessTable processes;
  auto doomed = AdoptedChildren::fromServers(processes);
  {
    const std::lock_guard lock(table.mutex);
    table.strays = doomed;
    table.writeRecord();
  }
  table.endStrays(std::move(doomed));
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
  return m_table->runners.size();
}

} // namespace torvik
