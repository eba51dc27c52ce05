#include "process/LiveRunners.h"

#include "process/AdoptedChildren.h"
#include "process/ProcProcessTable.h"
#include "process/RunnerCore.h"

#include <vector>

namespace torvik {

void LiveRunners::Table::add(const std::shared_ptr<RunnerCore>& core) {
  const std::lock_guard lock(mutex);
  runners[core.get()] = Entry{core, core->root()};
  writeRecord();
}

void LiveRunners::Table::remove(const RunnerCore* core) {
  const std::lock_guard lock(mutex);
  if (runners.erase(core) != 0) {
    writeRecord();
  }
}

void LiveRunners::Table::writeRecord() {
  if (!recordFile || !recordParent) {
    return;
  }
  ChildRecord record{*recordParent, {}};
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
  // Killing happens outside the lock: a runner leaving the registry takes the same lock.
  for (const auto& weak : runners) {
    if (const auto runner = weak.lock()) {
      runner->forceKill();
    }
  }
  // What a runner's own teardown can no longer reach: a daemon that came back to this process
  // after its runner was done, or while the runner was being torn down elsewhere.
  ProcProcessTable processes;
  AdoptedChildren::endMarkedBySelf(processes);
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
