#include "process/LateReaper.h"

#include "platform/ThreadName.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace torvik::LateReaper {

namespace {

// Without pidfds (an old kernel or a sandbox) the exits are looked for at this pace.
constexpr int kBlindTickMs = 100;

struct Waiting {
  pid_t pid = 0;
  UniqueFd exit; ///< a pidfd: readable once the child has ended
};

struct State {
  std::mutex mutex;
  std::vector<Waiting> children; // only the reaper thread removes entries
  UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  bool threadRunning = false;
};

// Never destroyed: the detached thread may still be waiting while the process exits.
State& state() {
  static State* const shared = new State;
  return *shared;
}

// Reaps the children that have ended. The mutex is held.
void reapEnded(State& shared) {
  std::erase_if(shared.children, [](const Waiting& child) {
    int status = 0;
    pid_t result = 0;
    do {
      result = ::waitpid(child.pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    return result != 0; // reaped now, or no longer ours to reap (ECHILD)
  });
}

void run() {
  setCurrentThreadName("torvik.reaper");
  State& shared = state();
  for (;;) {
    std::vector<pollfd> watched{pollfd{shared.wake.get(), POLLIN, 0}};
    bool blind = !shared.wake.valid();
    {
      const std::lock_guard lock(shared.mutex);
      reapEnded(shared);
      if (shared.children.empty()) {
        shared.threadRunning = false;
        return;
      }
      for (const auto& child : shared.children) {
        if (child.exit.valid()) {
          watched.push_back(pollfd{child.exit.get(), POLLIN, 0});
        } else {
          blind = true;
        }
      }
    }
    // Wakes on a child's end or on a new child; the descriptors stay open meanwhile, because only
    // this thread removes children.
    if (::poll(watched.data(), watched.size(), blind ? kBlindTickMs : -1) > 0 && watched[0].revents != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const auto read = ::read(shared.wake.get(), &count, sizeof count);
    }
  }
}

} // namespace

void adopt(pid_t pid) {
  if (pid <= 0) {
    return;
  }
  State& shared = state();
  const std::lock_guard lock(shared.mutex);
  // An orphan taken in is handed over again at every look until it is reaped.
  if (std::any_of(shared.children.begin(), shared.children.end(),
                  [pid](const Waiting& child) { return child.pid == pid; })) {
    return;
  }
  // The pid of an unreaped child of ours cannot be recycled, so opening it now is race-free.
  shared.children.push_back(Waiting{pid, UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)))});
  if (shared.threadRunning) {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(shared.wake.get(), &one, sizeof one);
    return;
  }
  try {
    std::thread(run).detach();
    shared.threadRunning = true;
  } catch (const std::system_error&) {
    // No thread now: the child stays listed, and the next hand-over tries again.
  }
}

std::size_t waiting() {
  State& shared = state();
  const std::lock_guard lock(shared.mutex);
  return shared.children.size();
}

} // namespace torvik::LateReaper
