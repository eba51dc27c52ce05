#pragma once

// The engine as the application composes it, for the benchmarks that run it in this process: the
// live operations over real processes, a login environment of its own, the pools, and the real
// status writer into the home's data folder.

#include "engine/HealthMonitor.h"
#include "engine/LiveOperations.h"
#include "exchange/EngineStatus.h"
#include "exchange/StatusWriter.h"
#include "platform/MemoryDefaults.h"
#include "platform/ProcessHeap.h"
#include "platform/WorkerPool.h"
#include "probe/CurlHTTPClient.h"
#include "probe/YulSource.h"
#include "support/ProbeTestServices.h"
#include "support/RealLoop.h"
#include "support/TempHome.h"

#include <chrono>
#include <memory>
#include <unistd.h>

namespace torvik::bench {

/// Everything is fresh, so the engine starts cold: nothing captured, no pool thread started yet.
/// Declare the servers in the home before making one.
struct LiveEngine {
  explicit LiveEngine(const test::TempHome& home)
      : heapConfigured((ProcessHeap::configure(), true)),
        services(home.path()), live{home.paths(), services.processes, services.shell, http, services.clock,
                                    access,       &teardowns},
        engine({loop, pool, defaults, home.paths(), GroupingServices{services.processes.resolver, {}}},
               liveOperations(live)),
        sources(EngineStatus::sourcesOf(engine, defaults.get(), static_cast<int32_t>(::getpid()), "0")) {
    engine.setStatusWriter(std::make_shared<StatusWriter>(loop, pool, home.paths().dataDir(), [this] {
      return std::optional(EngineStatus::snapshot(engine, sources, std::chrono::system_clock::now()));
    }));
  }
  ~LiveEngine() { engine.stop(); }
  LiveEngine(const LiveEngine&) = delete;
  LiveEngine& operator=(const LiveEngine&) = delete;

  /// Runs the loop until the running check has ended.
  bool runUntilChecked(std::chrono::milliseconds limit) {
    return loop.runUntil([this] { return engine.hasCompletedFirstPass() && !engine.isRefreshing(); }, limit);
  }

  bool heapConfigured; ///< first: the heap is set up as the application's before any thread starts
  test::ProbeTestServices services;
  WorkerPool teardowns{6, "torvik.teardown"};
  WorkerPool pool{8, "torvik.engine"};
  CurlHTTPClient http;
  YulSource::AccessFlag access;
  std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
  LiveServices live;
  test::RealLoop loop;
  HealthMonitor engine;
  EngineStatus::Sources sources;
};

} // namespace torvik::bench
