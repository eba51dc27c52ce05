#pragma once

#include "platform/Loop.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

class QTimer;

namespace torvik {

/// The core's main loop over Qt's event loop of the thread that creates it.
///
/// `post` and `after` may be called from any thread; tasks run on the creating thread, in the
/// order they were posted. Timers are precise (never early). The loop must outlive every thread
/// that may still post to it; tasks still queued when it is destroyed are dropped.
class QtLoop final : public Loop {
public:
  QtLoop();
  ~QtLoop() override;
  QtLoop(const QtLoop&) = delete;
  QtLoop& operator=(const QtLoop&) = delete;

  void post(std::function<void()> task) override;
  TimerId after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel(TimerId timer) override;
  Clock::time_point now() const override;

private:
  struct Pending {
    std::function<void()> task;
    QTimer* timer = nullptr; ///< created on the loop's thread, owned by m_context
  };

  bool onLoopThread() const;
  void startTimer(TimerId id, std::chrono::milliseconds delay);
  void fire(TimerId id);

  QObject* m_context; ///< lives on the loop's thread; parent of the timers
  std::mutex m_mutex;
  std::map<TimerId, Pending> m_pending;
  TimerId m_nextId = 1;
};

} // namespace torvik
