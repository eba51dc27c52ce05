#include "process/LiveRunners.h"

#include "process/RunnerCore.h"

#include <vector>

namespace torvik {

void LiveRunners::Table::add(const std::shared_ptr<RunnerCore>& core) {
  const std::lock_guard lock(mutex);
  runners[core.get()] = core;
}

void LiveRunners::Table::remove(const RunnerCore* core) {
  const std::lock_guard lock(mutex);
  runners.erase(core);
}

LiveRunners::LiveRunners() : m_table(std::make_shared<Table>()) {}

LiveRunners::~LiveRunners() {
  stopAll();
}

namespace {

void stopEvery(LiveRunners::Table& table) {
  std::vector<std::weak_ptr<RunnerCore>> runners;
  {
    const std::lock_guard lock(table.mutex);
    for (auto& [key, runner] : table.runners) {
      runners.push_back(std::move(runner));
    }
    table.runners.clear();
  }
  // Killing happens outside the lock: a runner leaving the registry takes the same lock.
  for (const auto& weak : runners) {
    if (const auto runner = weak.lock()) {
      runner->forceKill();
    }
  }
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
