#pragma once

#include <cstddef>
#include <memory>

namespace torvik {

class RunnerCore;

/// The child processes that are alive now, so that quitting stops every one of them. Created once
/// at start-up and handed to every runner; tests create their own. Holds runners weakly.
class LiveRunners {
public:
  LiveRunners();
  /// Stops whatever is still registered.
  ~LiveRunners();
  LiveRunners(const LiveRunners&) = delete;
  LiveRunners& operator=(const LiveRunners&) = delete;

  /// Force-kills the process tree of every live runner and empties the registry.
  void stopAll();
  /// Number of registered runners.
  std::size_t count() const;

  struct Table;
  /// The shared table, held weakly by the runners so either side may go first.
  const std::shared_ptr<Table>& table() const { return m_table; }

private:
  std::shared_ptr<Table> m_table;
};

} // namespace torvik
