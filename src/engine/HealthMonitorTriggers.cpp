// The engine's triggers and the probe slot they all pass through: start-up, the timer loop, the
// check of all servers, and the check of one name.

#include "engine/HealthMonitor.h"
#include "model/AppPreferences.h"

namespace torvik {

void HealthMonitor::start() {
  if (m_hasStarted) {
    return;
  }
  m_hasStarted = true;
  notify(MonitorField::hasStarted);
  restartTimer();
  inBackground(
      [prepare = m_ops.prepareEnvironment, stop = m_lifetime.get_token()](std::stop_token) {
        if (prepare) {
          prepare(stop);
        }
      },
      [this] {
        // The environment's values are known before any entry is read.
        rebuildKnownSet();
        m_slot.awaitFree([this](bool) { reloadThenProbe(false, true, {}); });
      });
}

void HealthMonitor::restartTimer() {
  ++m_timerGeneration;
  m_tickTimer.cancel();
  m_timerRunning = false;
  const ProbeInterval interval = AppPreferences::loadProbeInterval(*m_defaults);
  if (!m_stopped && interval.value() != ProbeInterval::manual) {
    m_interval = std::chrono::seconds(interval.rawValue());
    m_timerRunning = true;
    scheduleTick(m_timerGeneration);
  }
  notify(MonitorField::timerTask);
}

void HealthMonitor::scheduleTick(uint64_t generation) {
  // The first tick comes one whole interval after the start; each next one an interval after the
  // previous tick's check has ended. No timer runs while the engine waits for anything else. The
  // interval counts time spent suspended: after a laptop wakes past the due time, the check
  // runs at once instead of waiting out the rest of the interval again.
  m_tickTimer.start(m_interval, guarded([this, generation] { tick(generation); }));
}

void HealthMonitor::tick(uint64_t generation) {
  if (generation != m_timerGeneration) {
    return;
  }
  m_slot.awaitFree([this, generation](bool waitedForFullCycle) {
    auto next = [this, generation] {
      if (generation == m_timerGeneration) {
        scheduleTick(generation);
      }
    };
    if (waitedForFullCycle) {
      next(); // a full cycle has just run: this tick has nothing left to do
      return;
    }
    reloadThenProbe(false, false, next);
  });
}

void HealthMonitor::runInSlot(bool isFullCycle, Body body, Done done) {
  if (m_stopped) {
    if (done) {
      done();
    }
    return;
  }
  const Task task = m_slot.install(isFullCycle);
  body(task->stopToken(), [this, task, done = std::move(done)] {
    m_resultNotices.flush(); // a check's last results are told at its end, not a gap later
    m_slot.finish(task);
    if (done) {
      done();
    }
  });
}

void HealthMonitor::reloadThenProbe(bool force, bool fullScan, Done done) {
  runInSlot(
      true,
      [this, force, fullScan](std::stop_token stop, Done finish) {
        reloadConfigs(fullScan, stop, [this, force, stop, finish = std::move(finish)]() mutable {
          runProbeCycle(force, false, stop, std::move(finish));
        });
      },
      std::move(done));
}

void HealthMonitor::refreshAll(Done done) {
  changeRefreshHolds(+1);
  m_slot.awaitFree([this, done = std::move(done)](bool) mutable {
    reloadThenProbe(true, true, [this, done = std::move(done)] {
      changeRefreshHolds(-1);
      if (done) {
        done();
      }
    });
  });
}

std::shared_ptr<LoopTask> HealthMonitor::startRefreshAll() {
  if (m_refreshAllTask) {
    return m_refreshAllTask;
  }
  changeRefreshHolds(+1); // the indicator shows before the check has begun
  const Task task = LoopTask::make();
  m_refreshAllTask = task;
  notify(MonitorField::refreshAllTask);
  refreshAll([this, task] {
    changeRefreshHolds(-1);
    if (m_refreshAllTask == task) {
      m_refreshAllTask.reset();
      notify(MonitorField::refreshAllTask);
    }
    task->finish();
  });
  return task;
}

void HealthMonitor::refresh(const std::string& groupName, Done done) {
  if (isPaused(groupName)) {
    if (done) {
      done();
    }
    return;
  }
  m_slot.awaitFree([this, groupName, done = std::move(done)](bool) mutable {
    runInSlot(
        false,
        [this, groupName](std::stop_token stop, Done finish) {
          checkGroup(groupName, stop, std::move(finish));
        },
        std::move(done));
  });
}

void HealthMonitor::stop() {
  m_stopped = true;
  if (m_timerRunning || m_tickTimer.isWaiting()) {
    restartTimer(); // with m_stopped set: ends the loop and starts none
  }
  scheduleHoldEnd(std::nullopt); // no more reads when a hold ends
  if (const Task& running = m_slot.current()) {
    running->cancel();
  }
  if (m_launchWatch) {
    m_launchWatch->watch({}); // no more polling for launches
  }
  m_lifetime.request_stop();
}

} // namespace torvik
