#pragma once

#include "process/ChildRecord.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace torvik {

class RunnerCore;

/// The child processes that are alive now, so that quitting stops every one of them. Created once
/// at start-up and handed to every runner; tests create their own. Holds runners weakly.
class LiveRunners {
public:
  /// With a file, also keeps the record of the live children there (`ChildRecord`), for the next
  /// start to end what they leave should this process be killed.
  explicit LiveRunners(std::optional<std::filesystem::path> recordFile = std::nullopt);
  /// Stops whatever is still registered.
  ~LiveRunners();
  LiveRunners(const LiveRunners&) = delete;
  LiveRunners& operator=(const LiveRunners&) = delete;

  /// Force-kills the process tree of every live runner, and the orphans of their trees this
  /// process took in, and empties the registry. Any thread.
  void stopAll();
  /// `stopAll` as an action that any thread may run and that outlives the registry (it then finds
  /// nothing left to stop): how the process ends its children when its main loop is stuck, or when
  /// it ends without its loop (a lost display).
  std::function<void()> stopper() const;
  /// Number of registered runners.
  std::size_t count() const;

  struct Table;
  /// The shared table, held weakly by the runners so either side may go first.
  const std::shared_ptr<Table>& table() const { return m_table; }

private:
  std::shared_ptr<Table> m_table;
};

} // namespace torvik
