#pragma once

#include "engine/MonitorOperations.h"
#include "platform/Executor.h"
#include "platform/Loop.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace torvik {

/// One probe of a launch setup: the entry probed and the ids of every entry it stands for.
struct ProbeJob {
  std::vector<std::string> ids;
  ServerConfig config;
  bool fetchTools = false;
};

/// Runs the probes of one check on the executor, at most `limit` at a time (0: all at once),
/// starting the next as soon as one ends, and hands every result to the loop as it comes. Once
/// `cancel` is stopped no further probe starts and no further result is handed on; the round
/// still waits for the probes in flight (they see the same token and end early) before `onDone`.
class ProbeRound {
public:
  using OnResult = std::function<void(const std::vector<std::string>& ids, ProbedServer probed)>;

  /// Starts the round. `onDone` runs on the loop once every started probe has reported (at once
  /// when there is nothing to do). Results of an owner that is gone are dropped.
  static void start(Executor& executor,
                    Loop& loop,
                    std::weak_ptr<void> owner,
                    std::stop_token cancel,
                    CheckProbe probe,
                    std::vector<ProbeJob> jobs,
                    std::size_t limit,
                    OnResult onResult,
                    std::function<void()> onDone);
};

} // namespace torvik
