#include "ui/base/QtLoop.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <utility>

namespace torvik {

QtLoop::QtLoop() : m_context(new QObject) {}

QtLoop::~QtLoop() {
  // Deleting the context drops the queued calls aimed at it and stops every timer it owns.
  delete m_context;
}

bool QtLoop::onLoopThread() const {
  return QThread::currentThread() == m_context->thread();
}

void QtLoop::post(std::function<void()> task) {
  // A queued call keeps the order of posts from one thread and is safe from any thread.
  QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}

Loop::TimerId QtLoop::after(std::chrono::milliseconds delay, std::function<void()> task) {
  TimerId id = 0;
  {
    std::lock_guard lock(m_mutex);
    id = m_nextId++;
    m_pending.emplace(id, Pending{std::move(task), nullptr});
  }
  if (onLoopThread()) {
    startTimer(id, delay);
  } else {
    // A QTimer belongs to the thread that starts it, so another thread's request is handed over.
    QMetaObject::invokeMethod(
        m_context, [this, id, delay] { startTimer(id, delay); }, Qt::QueuedConnection);
  }
  return id;
}

void QtLoop::startTimer(TimerId id, std::chrono::milliseconds delay) {
  std::lock_guard lock(m_mutex);
  const auto found = m_pending.find(id);
  if (found == m_pending.end()) {
    return; // cancelled before it could start
  }
  auto* timer = new QTimer(m_context);
  timer->setSingleShot(true);
  // Coarse timers may fire up to 5% early; waiting logic relies on never being early.
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, m_context, [this, id] { fire(id); });
  found->second.timer = timer;
  timer->start(delay.count() < 0 ? std::chrono::milliseconds(0) : delay);
}

void QtLoop::fire(TimerId id) {
  std::function<void()> task;
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) {
      return;
    }
    task = std::move(found->second.task);
    found->second.timer->deleteLater();
    m_pending.erase(found);
  }
  task();
}

void QtLoop::cancel(TimerId id) {
  QTimer* timer = nullptr;
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) {
      return;
    }
    timer = found->second.timer;
    m_pending.erase(found);
  }
  if (timer == nullptr) {
    return; // its start is still queued and will find the entry gone
  }
  if (onLoopThread()) {
    timer->stop();
    timer->deleteLater();
  } else {
    QMetaObject::invokeMethod(
        m_context,
        [timer] {
          timer->stop();
          timer->deleteLater();
        },
        Qt::QueuedConnection);
  }
}

Loop::Clock::time_point QtLoop::now() const {
  return Clock::now();
}

} // namespace torvik
