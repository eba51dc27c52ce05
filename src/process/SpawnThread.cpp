/*
 * Runs callers' work one job at a time on a single detached thread, started on first use. run
 * queues a pointer to a Job on its own stack and sleeps until serve has run it and set done. One
 * mutex guards the queue and the flags.
 */
#include "process/SpawnThread.h"

#include "platform/ThreadName.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace torvik::SpawnThread {

namespace {

struct Job {
  const std::function<void()>* work = nullptr;
  bool done = false;
};

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job*> jobs;
  bool started = false;
  std::atomic<pid_t> id{0};
};

// Never destroyed: the thread keeps waiting while the process exits.
State& state() {
  static State* const shared = new State;
  return *shared;
}

void serve(State& shared) {
  setCurrentThreadName("torvik.spawn");
  shared.id = ::gettid();
  std::unique_lock lock(shared.mutex);
  for (;;) {
    shared.changed.wait(lock, [&] { return !shared.jobs.empty(); });
    Job* job = shared.jobs.front();
    shared.jobs.pop_front();
    // Released during the work, so other callers can queue meanwhile.
    lock.unlock();
    (*job->work)();
    lock.lock();
    // Once the mutex is free again the caller may return and its Job vanish, so job is not touched
    // after this.
    job->done = true;
    // Callers and the thread wait on the same condition variable; waking just one could wake the
    // wrong one.
    shared.changed.notify_all();
  }
}

// Starts the thread with every signal blocked; the mutex is held.
bool start(State& shared) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so signals are blocked before it exists and restored
  // afterwards.
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  bool started = true;
  try {
    std::thread([&shared] { serve(shared); }).detach();
  } catch (const std::system_error&) {
    started = false; // the next launch tries again
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}

} // namespace

bool run(const std::function<void()>& work) {
  State& shared = state();
  // Queued from the spawn thread itself, the work would wait for itself forever.
  if (shared.id.load() == ::gettid()) {
    work();
    return true;
  }
  std::unique_lock lock(shared.mutex);
  if (!shared.started) {
    shared.started = start(shared);
    if (!shared.started) {
      return false;
    }
  }
  Job job{&work};
  shared.jobs.push_back(&job);
  shared.changed.notify_all();
  shared.changed.wait(lock, [&] { return job.done; });
  return true;
}

pid_t id() {
  return state().id.load();
}

} // namespace torvik::SpawnThread
